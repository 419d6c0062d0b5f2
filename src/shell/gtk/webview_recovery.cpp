// The window when its page's process ends, and the window's own questions:
// the page comes back in place, and one that keeps stopping is left to the
// user, asked through the application's one queue of dialogs.

#include "shell/gtk/webview_window.h"

#include <cstdio>
#include <utility>

#include "shell/linux/glib_ptr.h"

namespace zorva::shell::gtk {

using namespace linux;  // the GLib layer this backend builds on

// The process that rendered the page has ended, and the window shows a picture
// of a page that no longer answers: its document is gone as on a reload, and
// the page comes back in its place, told why (__ZORVA_RECOVERED_FROM__). A
// page that ends again soon after is not reloaded in a loop: the user decides.
void GtkWebviewWindow::on_page_ended(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  guarded([&] {
    auto& self = *static_cast<GtkWebviewWindow*>(data);
    const PageEnd end = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? PageEnd::crashed
                        : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? PageEnd::exceeded_memory
                                                                             : PageEnd::ended;
    std::fprintf(stderr, "The page's web process ended (%s); ", std::string(page_end_name(end)).c_str());
    if (self.events_.page_ended) self.events_.page_ended(self);
    if (self.recovery_.ended(CrashRecovery::Clock::now()) == CrashRecovery::Action::reload) {
      std::fprintf(stderr, "reloading it.\n");
      self.reload_after(end);
    } else {
      std::fprintf(stderr, "it ended again soon after a reload: asking.\n");
      self.ask_after_repeated_end(end);
    }
  });
}

void GtkWebviewWindow::reload_after(PageEnd end) {
  if (!view_) return;
  install_document_scripts(recovered_marker_script(end));
  recovery_.reloaded(CrashRecovery::Clock::now());
  webkit_web_view_reload(view_);
}

void GtkWebviewWindow::ask_after_repeated_end(PageEnd end) {
  MessageDialog question{.title = "The workspace stopped again",
                         .message = "The page stopped working twice in a short time. Reload it, or quit?",
                         .kind = MessageKind::error,
                         .buttons = {{"Reload", 0}, {"Quit", 0}},
                         .cancel = 1};
  const auto answer = [this, end](std::size_t pressed) {
    if (pressed == 0) return reload_after(end);
    may_close_ = true;  // nothing of the page is left to ask
    if (window_) gtk_window_close(window_);
  };
  if (!dialogs_) return answer(0);
  show_own(std::move(question), answer);
}

void GtkWebviewWindow::show_own(MessageDialog dialog, std::function<void(std::size_t pressed)> answer) {
  if (!queue_) return (void)dialogs_->show_message(label(), std::move(dialog), std::move(answer));
  // In the one queue: a dialog of the page's on screen is answered first.
  queue_->push_own_message(*dialogs_, label(), std::move(dialog), std::move(answer));
}

}  // namespace zorva::shell::gtk
