#pragma once
// One dialog at a time: a dialog asked for while another is open waits, and
// dialogs show in the order they were asked for. A page may have at most
// kMaxQueuedDialogsPerPage waiting; what waits for a page's document ends
// with that document, answered as cancelled, while the dialog on screen
// stays until the user answers it. Main thread only.

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "common/error.h"
#include "ipc/resource_table.h"

namespace zorva::services {

inline constexpr std::size_t kMaxQueuedDialogsPerPage = 64;

class DialogQueue {
 public:
  using Show = std::function<void(std::function<void()> closed)>;

  // Queues `show` for the page in `webview`; `cancel` answers it instead if
  // the page's document ends before it is shown. The document's end is told
  // by `resources`: each waiting dialog holds a handle of the page there,
  // released with the rest of the document's. Fails past the page's limit.
  Result<void> push(ipc::ResourceTable& resources, const std::string& webview, Show show, std::function<void()> cancel);

 private:
  struct Waiting;
  void next();

  std::deque<std::shared_ptr<Waiting>> waiting_;
  bool open_ = false;
};

}  // namespace zorva::services
