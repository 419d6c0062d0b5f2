#include "shell/core/dialog_queue.h"

#include <algorithm>

namespace zorva::shell::core {

struct DialogQueue::Waiting {
  calls::PageRef page;
  Show show;
  std::function<void()> cancel;
  bool gone = false;  // its page's session ended
  bool own = false;   // the app's: no session ends it
  CloseDialog close;  // once on screen
};

DialogQueue::DialogQueue(const calls::PageSessions& sessions) : sessions_(sessions) {}

Result<void> DialogQueue::push(const calls::PageRef& page, Show show, std::function<void()> cancel) {
  if (!sessions_.is_current(page)) return fail(calls::kPageEnded);
  const auto waiting_for_page = std::ranges::count_if(
      waiting_, [&](const auto& waiting) { return !waiting->own && waiting->page == page && !waiting->gone; });
  if (static_cast<std::size_t>(waiting_for_page) >= kMaxQueuedDialogsPerPage)
    return fail("this page already has " + std::to_string(waiting_for_page) +
                " dialogs waiting, the most one page may queue");
  waiting_.push_back(std::make_shared<Waiting>(Waiting{page, std::move(show), std::move(cancel)}));
  if (!shown_) next();
  return {};
}

CloseDialog DialogQueue::push_own(Show show) {
  auto own = std::make_shared<Waiting>(Waiting{.show = std::move(show), .cancel = [] {}, .own = true});
  waiting_.push_back(own);
  if (!shown_) next();
  return [this, weak = std::weak_ptr<Waiting>(own)] {
    const auto own = weak.lock();  // gone once answered, or passed over unseen
    if (!own || own->gone) return;
    own->gone = true;  // next() passes over it while it waits
    if (shown_ == own && own->close) own->close();
  };
}

CloseDialog DialogQueue::push_own_message(Dialogs& dialogs, std::string window, MessageDialog dialog,
                                          std::function<void(std::size_t pressed)> answer) {
  return push_own([&dialogs, window = std::move(window), dialog = std::move(dialog),
                   answer = std::move(answer)](std::function<void()> closed) mutable {
    return dialogs.show_message(window, std::move(dialog), [answer = std::move(answer), closed](std::size_t pressed) {
      answer(pressed);
      closed();
    });
  });
}

void DialogQueue::end_session(const calls::PageRef& page) {
  for (const auto& waiting : waiting_)
    if (!waiting->own && waiting->page == page) waiting->gone = true;
  if (shown_ && !shown_->own && shown_->page == page && !shown_->gone) {
    shown_->gone = true;
    // Nobody waits for its answer any more: it closes, answered as cancelled,
    // and the next dialog (of another page, or of the next document) shows.
    if (shown_->close) shown_->close();
  }
}

void DialogQueue::end_all() {
  for (const auto& waiting : waiting_) waiting->gone = true;
  if (shown_ && !shown_->gone) {
    shown_->gone = true;
    if (shown_->close) shown_->close();
  }
}

void DialogQueue::next() {
  shown_ = nullptr;
  while (!waiting_.empty()) {
    std::shared_ptr<Waiting> waiting = std::move(waiting_.front());
    waiting_.pop_front();
    if (waiting->gone) {
      waiting->cancel();  // its page's session ended while it waited: never shown
      continue;
    }
    shown_ = waiting;
    auto close = waiting->show([this, waiting] { answered(waiting); });
    // A dialog answered at once is gone already; only one still up can be closed.
    if (shown_ == waiting) waiting->close = std::move(close);
    return;
  }
}

void DialogQueue::answered(const std::shared_ptr<Waiting>& waiting) {
  if (shown_ == waiting) next();
}

}  // namespace zorva::shell::core
