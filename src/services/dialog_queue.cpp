#include "services/dialog_queue.h"

#include <algorithm>
#include <atomic>

namespace zorva::services {
namespace {

// Held by the page while its dialog waits: the document's end releases it,
// and so tells the dialog it will not be wanted.
struct Ticket final : ipc::Resource {
  explicit Ticket(std::shared_ptr<std::atomic<bool>> gone) : gone(std::move(gone)) {}
  ~Ticket() override { *gone = true; }
  std::shared_ptr<std::atomic<bool>> gone;
};

}  // namespace

struct DialogQueue::Waiting {
  std::string webview;
  Show show;
  std::function<void()> cancel;
  ipc::ResourceTable* resources;
  ipc::ResourceId ticket;
  std::shared_ptr<std::atomic<bool>> gone;
};

Result<void> DialogQueue::push(ipc::ResourceTable& resources, const std::string& webview, Show show,
                               std::function<void()> cancel) {
  const auto waiting_for_page = std::ranges::count_if(
      waiting_, [&](const auto& waiting) { return waiting->webview == webview && !*waiting->gone; });
  if (static_cast<std::size_t>(waiting_for_page) >= kMaxQueuedDialogsPerPage)
    return fail("this page already has " + std::to_string(waiting_for_page) +
                " dialogs waiting, the most one page may queue");
  auto gone = std::make_shared<std::atomic<bool>>(false);
  const ipc::ResourceId ticket = resources.add(webview, std::make_unique<Ticket>(gone));
  waiting_.push_back(std::make_shared<Waiting>(
      Waiting{webview, std::move(show), std::move(cancel), &resources, ticket, std::move(gone)}));
  if (!open_) next();
  return {};
}

void DialogQueue::next() {
  while (!waiting_.empty()) {
    const std::shared_ptr<Waiting> waiting = std::move(waiting_.front());
    waiting_.pop_front();
    if (*waiting->gone) {
      waiting->cancel();  // its document ended while it waited: never shown
      continue;
    }
    (void)waiting->resources->close(waiting->webview, waiting->ticket);  // shown: it stays until answered
    open_ = true;
    waiting->show([this] { next(); });
    return;
  }
  open_ = false;
}

}  // namespace zorva::services
