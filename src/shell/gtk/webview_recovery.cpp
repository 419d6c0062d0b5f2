// The window when its page's process ends or stops answering, and the
// window's own questions: the page comes back in place, and one that keeps
// stopping, or hangs, is left to the user, asked through the application's
// one queue of dialogs.

#include "shell/gtk/webview_window.h"

#include <cstdio>
#include <utility>

#include "common/texts.h"
#include "shell/linux/glib_ptr.h"

namespace zorva::shell::gtk {

using namespace linux;  // the GLib layer this backend builds on
namespace {

// The engine calls a page unresponsive after a few seconds already; a page
// that stays so this much longer is asked about, and again after Wait.
constexpr std::chrono::milliseconds kAskAboutHungPage{3000};
constexpr std::chrono::milliseconds kAskAgainAfterWait{10000};

}  // namespace

void GtkWebviewWindow::take_page_ends() {
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_page_ended), this);
  g_signal_connect_swapped(
      view_, "notify::is-web-process-responsive",
      G_CALLBACK(+[](GtkWebviewWindow* self) { guarded([self] { self->responsiveness_changed(); }); }), this);
  // Nobody is left to ask about a page whose window has gone.
  g_signal_connect_swapped(view_, "destroy",
                           G_CALLBACK(+[](GtkWebviewWindow* self) { guarded([self] { self->forget_hung_page(); }); }),
                           this);
}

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
    self.forget_hung_page();  // whatever was asked about the hung page is moot
    if (self.events_.page_ended) self.events_.page_ended(self);
    if (std::exchange(self.ending_hung_page_, false) && reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
      // The user's choice, not a crash: back at once, and not counted
      // towards a page that keeps stopping.
      std::fprintf(stderr, "reloading it, as the user chose.\n");
      self.install_document_scripts(recovered_marker_script(end));
      if (self.view_) webkit_web_view_reload(self.view_);
      return;
    }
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
  MessageDialog question{.title = tr("The workspace stopped again"),
                         .message = tr("The page stopped working twice in a short time. Reload it, or quit?"),
                         .kind = MessageKind::error,
                         .buttons = {marked_label(tr("_Reload")), marked_label(tr("_Quit"))},
                         .cancel = 1};
  const auto answer = [this, end](std::size_t pressed) {
    if (pressed == 0) return reload_after(end);
    may_close_ = true;  // nothing of the page is left to ask
    if (window_) gtk_window_close(window_);
  };
  if (!dialogs_) return answer(0);
  show_own(std::move(question), answer);
}

// A page busy for ever (a loop in a handler) holds the window: the user may
// wait for it, or end its process and have it back. The question goes by
// itself once the page answers again.
void GtkWebviewWindow::responsiveness_changed() {
  if (!view_ || webkit_web_view_get_is_web_process_responsive(view_)) return forget_hung_page();
  if (!hung_timer_ && !asking_hung_) ask_about_hung_page_in(kAskAboutHungPage);
}

void GtkWebviewWindow::ask_about_hung_page_in(std::chrono::milliseconds wait) {
  hung_timer_ = g_timeout_add(
      static_cast<guint>(wait.count()),
      +[](gpointer data) -> gboolean {
        auto& self = *static_cast<GtkWebviewWindow*>(data);
        self.hung_timer_ = 0;
        guarded([&self] { self.ask_about_hung_page(); });
        return G_SOURCE_REMOVE;
      },
      this);
}

void GtkWebviewWindow::ask_about_hung_page() {
  if (!view_ || !dialogs_ || webkit_web_view_get_is_web_process_responsive(view_)) return;
  std::fprintf(stderr, "The page has not answered for a while: asking.\n");
  MessageDialog question{.title = tr("The page is not responding"),
                         .message = tr(
                             "The page has stopped answering. Wait for it, or reload it? "
                             "Reloading loses what the page has not saved."),
                         .kind = MessageKind::warning,
                         .buttons = {marked_label(tr("_Wait")), marked_label(tr("_Reload"))},
                         .cancel = 0};
  asking_hung_ = true;
  auto withdraw = show_own(std::move(question), [this](std::size_t pressed) {
    if (!std::exchange(asking_hung_, false)) return;  // taken back: the page answered, or went
    withdraw_hung_ = nullptr;
    if (pressed == 0) return ask_about_hung_page_in(kAskAgainAfterWait);
    if (!view_) return;
    std::fprintf(stderr, "Ending the page's web process, as the user chose.\n");
    ending_hung_page_ = true;
    webkit_web_view_terminate_web_process(view_);
  });
  if (asking_hung_) withdraw_hung_ = std::move(withdraw);
}

void GtkWebviewWindow::forget_hung_page() {
  if (hung_timer_) g_source_remove(std::exchange(hung_timer_, 0));
  if (!std::exchange(asking_hung_, false)) return;
  if (auto withdraw = std::exchange(withdraw_hung_, nullptr)) withdraw();
}

CloseDialog GtkWebviewWindow::show_own(MessageDialog dialog, std::function<void(std::size_t pressed)> answer) {
  if (!queue_) return dialogs_->show_message(label(), std::move(dialog), std::move(answer));
  // In the one queue: a dialog of the page's on screen is answered first.
  return queue_->push_own_message(*dialogs_, label(), std::move(dialog), std::move(answer));
}

}  // namespace zorva::shell::gtk
