#include "shell/dialog_queue.h"

#include <algorithm>

namespace zorva::shell {
namespace {

// Held by the page while its dialog waits or is on screen: the document's
// end releases it, and so tells the queue.
struct Ticket final : ipc::Resource {
  explicit Ticket(std::function<void()> ended) : ended(std::move(ended)) {}
  ~Ticket() override {
    if (ended) ended();
  }
  std::function<void()> ended;  // none once the queue lets the ticket go itself
};

}  // namespace

struct DialogQueue::Waiting {
  std::string webview;
  Show show;
  std::function<void()> cancel;
  ipc::ResourceTable* resources;
  ipc::ResourceId ticket_id = 0;
  Ticket* ticket = nullptr;  // valid while not `gone`: the table owns it
  bool gone = false;         // its document ended
  CloseDialog close;         // once on screen
};

DialogQueue::~DialogQueue() {
  // Tickets still in the table must not call into a queue that is gone.
  for (const auto& waiting : waiting_)
    if (!waiting->gone) waiting->ticket->ended = nullptr;
  if (shown_ && !shown_->gone) shown_->ticket->ended = nullptr;
}

Result<void> DialogQueue::push(ipc::ResourceTable& resources, const std::string& webview, Show show,
                               std::function<void()> cancel) {
  const auto waiting_for_page = std::ranges::count_if(
      waiting_, [&](const auto& waiting) { return waiting->webview == webview && !waiting->gone; });
  if (static_cast<std::size_t>(waiting_for_page) >= kMaxQueuedDialogsPerPage)
    return fail("this page already has " + std::to_string(waiting_for_page) +
                " dialogs waiting, the most one page may queue");
  auto waiting = std::make_shared<Waiting>(Waiting{webview, std::move(show), std::move(cancel), &resources});
  auto ticket = std::make_unique<Ticket>([this, webview] { document_ended(webview); });
  waiting->ticket = ticket.get();
  waiting->ticket_id = resources.add(webview, std::move(ticket));
  waiting_.push_back(std::move(waiting));
  if (!shown_) next();
  return {};
}

void DialogQueue::document_ended(const std::string& webview) {
  // Every dialog of the page belongs to the document that ended: the next
  // document has asked for none yet when the old one's resources go.
  for (const auto& waiting : waiting_)
    if (waiting->webview == webview) waiting->gone = true;
  if (shown_ && shown_->webview == webview && !shown_->gone) {
    shown_->gone = true;
    // Nobody waits for its answer any more: it closes, answered as cancelled,
    // and the next dialog (of another page, or of the next document) shows.
    if (shown_->close) shown_->close();
  }
}

void DialogQueue::next() {
  shown_ = nullptr;
  while (!waiting_.empty()) {
    std::shared_ptr<Waiting> waiting = std::move(waiting_.front());
    waiting_.pop_front();
    if (waiting->gone) {
      waiting->cancel();  // its document ended while it waited: never shown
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
  if (!waiting->gone) {
    waiting->ticket->ended = nullptr;  // answered, not ended: the rest of the page's dialogs stay
    (void)waiting->resources->close(waiting->webview, waiting->ticket_id);
  }
  if (shown_ == waiting) next();
}

}  // namespace zorva::shell
