#pragma once
// One dialog at a time, for the whole application (the dialog service's and
// the downloads' save dialogs alike): a dialog asked for while another is
// open waits, and
// dialogs show in the order they were asked for. A page may have at most
// kMaxQueuedDialogsPerPage waiting. Everything of a page's document ends with
// that document, answered as cancelled: what waits is never shown, and the
// dialog on screen closes, so that nobody is left to answer a question no
// one waits for and the next document's dialogs are not held behind it.
// Main thread only.

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "common/error.h"
#include "ipc/resource_table.h"
#include "shell/dialogs.h"

namespace zorva::shell {

inline constexpr std::size_t kMaxQueuedDialogsPerPage = 64;

class DialogQueue {
 public:
  // Shows the dialog, which calls `closed` once answered (or closed), and
  // gives what closes it while it is on screen.
  using Show = std::function<CloseDialog(std::function<void()> closed)>;

  DialogQueue() = default;
  ~DialogQueue();
  DialogQueue(const DialogQueue&) = delete;
  DialogQueue& operator=(const DialogQueue&) = delete;

  // Queues `show` for the page in `webview`; `cancel` answers it instead if
  // the page's document ends before it is shown. The document's end is told
  // by `resources`: each dialog holds a handle of the page there while it
  // waits and while it is on screen, released with the rest of the
  // document's. Fails past the page's limit.
  Result<void> push(ipc::ResourceTable& resources, const std::string& webview, Show show, std::function<void()> cancel);

 private:
  struct Waiting;
  void next();
  void answered(const std::shared_ptr<Waiting>& waiting);
  void document_ended(const std::string& webview);

  std::deque<std::shared_ptr<Waiting>> waiting_;
  std::shared_ptr<Waiting> shown_;  // the dialog on screen, if any
};

}  // namespace zorva::shell
