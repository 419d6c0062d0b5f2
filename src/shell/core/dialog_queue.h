#pragma once
// One dialog at a time, for the whole application (the dialog service's, the
// downloads' save dialogs and the app's own questions and messages alike): a
// dialog asked for while another is open waits, and dialogs show in the order
// they were asked for. A page may have at most
// kMaxQueuedDialogsPerPage waiting. Everything of a page's session ends with
// that session, answered as cancelled: what waits is never shown, and the
// dialog on screen closes, so that nobody is left to answer a question no
// one waits for and the next document's dialogs are not held behind it.
// Main thread only.

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "common/error.h"
#include "calls/page_session.h"
#include "shell/dialogs.h"

namespace zorva::shell::core {

inline constexpr std::size_t kMaxQueuedDialogsPerPage = 64;

class DialogQueue {
 public:
  // Shows the dialog, which calls `closed` once answered (or closed), and
  // gives what closes it while it is on screen.
  using Show = std::function<CloseDialog(std::function<void()> closed)>;

  // Whether a page may still ask is read from `sessions`, which outlives the queue.
  explicit DialogQueue(const calls::PageSessions& sessions);
  DialogQueue(const DialogQueue&) = delete;
  DialogQueue& operator=(const DialogQueue&) = delete;

  // Queues `show` for `page`; `cancel` answers it instead if the page's
  // session ends before it is shown. Fails past the page's limit, and for a
  // page whose session has ended.
  Result<void> push(const calls::PageRef& page, Show show, std::function<void()> cancel);
  // Queues one of the app's own dialogs (leaving the page, a page that keeps
  // stopping, a failed download): it belongs to no document and waits its
  // turn however documents come and go. Gives what takes it back once it is
  // moot: still waiting it is never shown, on screen it closes (answered as
  // cancelled); once answered, nothing. Callable while the queue lives.
  CloseDialog push_own(Show show);
  // One of the app's own messages or questions in `window`, through
  // push_own; `answer` hears the button pressed.
  CloseDialog push_own_message(Dialogs& dialogs, std::string window, MessageDialog dialog,
                               std::function<void(std::size_t pressed)> answer);
  // The page's session has ended: what it waits for is answered as
  // cancelled, and its dialog on screen closes.
  void end_session(const calls::PageRef& page);
  // The app is quitting: every dialog ends as a session's do, the app's own
  // too, so that none with a loop of its own (the print dialog) holds the
  // quit until someone answers it.
  void end_all();

 private:
  struct Waiting;
  void next();
  void answered(const std::shared_ptr<Waiting>& waiting);

  const calls::PageSessions& sessions_;
  std::deque<std::shared_ptr<Waiting>> waiting_;
  std::shared_ptr<Waiting> shown_;  // the dialog on screen, if any
};

}  // namespace zorva::shell::core
