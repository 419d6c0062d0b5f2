// The window when its page's process ends or stops answering, and the
// window's own questions: the page comes back in place, and one that keeps
// stopping, or hangs, is left to the user, asked through the application's
// one queue of dialogs.

#include "shell/gtk/webview_window.h"

#include <cstdio>
#include <utility>

#include "common/random.h"
#include "common/texts.h"
#include "shell/gtk/service_workers.h"
#include "shell/gtk/web_process/call_message.h"
#include "shell/linux/glib_ptr.h"
#include "shell/page_script.h"
#include "shell/url.h"

namespace zorva::shell::gtk {

using namespace linux;  // the GLib layer this backend builds on
namespace {

// The engine calls a page unresponsive after a few seconds already; a page
// that stays so this much longer is asked about, and again after Wait.
constexpr std::chrono::milliseconds kAskAboutHungPage{3000};
constexpr std::chrono::milliseconds kAskAgainAfterWait{10000};
// A page brought back shows it is back in this time, or is loaded again past
// every cache (a service worker that holds its scripts for ever, say), and
// then gets the window's own page.
constexpr std::chrono::milliseconds kBackWithin{8000};

}  // namespace

void GtkWebviewWindow::take_page_ends() {
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_page_ended), this);
  g_signal_connect_swapped(
      view_, "notify::is-web-process-responsive",
      G_CALLBACK(+[](GtkWebviewWindow* self) { guarded([self] { self->responsiveness_changed(); }); }), this);
  // Nobody is left to ask about a page whose window has gone.
  g_signal_connect_swapped(view_, "destroy", G_CALLBACK(+[](GtkWebviewWindow* self) {
                             guarded([self] {
                               self->forget_hung_page();
                               g_cancellable_cancel(self->gone_.get());
                               if (self->return_timer_) g_source_remove(std::exchange(self->return_timer_, 0));
                             });
                           }),
                           this);
  // A page is back once its document has been parsed with its scripts run,
  // or once it makes a call (a module's top-level await holds the parse).
  WebKitUserContentManager* scripts = webkit_web_view_get_user_content_manager(view_);
  g_signal_connect(scripts, (std::string("script-message-received::") + kDocumentHandler).c_str(),
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* message, GtkWebviewWindow* self) {
                     if (!self->return_timer_ || !jsc_value_is_string(message)) return;
                     const TextPtr text(jsc_value_to_string(message));
                     if (g_strcmp0(text.get(), "parsed") == 0) guarded([self] { self->came_back(); });
                   }),
                   this);
  g_signal_connect(view_, "user-message-received",
                   G_CALLBACK(+[](WebKitWebView*, WebKitUserMessage* message, GtkWebviewWindow* self) -> gboolean {
                     if (self->return_timer_ && std::string_view(webkit_user_message_get_name(message)) == kCallMessage)
                       guarded([self] { self->came_back(); });
                     return FALSE;  // the call itself is the transport's
                   }),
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
      self.expect_return(end);
      return;
    }
    if (self.rendering_took_end(end, reason)) return;  // webview_rendering.cpp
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
  expect_return(end);
}

void GtkWebviewWindow::expect_return(PageEnd end, int missed) {
  if (return_timer_) g_source_remove(std::exchange(return_timer_, 0));
  missed_returns_ = missed;
  return_end_ = end;
  if (view_) after(kBackWithin, return_timer_, &GtkWebviewWindow::missed_return);
}

void GtkWebviewWindow::came_back() {
  if (return_timer_) g_source_remove(std::exchange(return_timer_, 0));
  missed_returns_ = 0;
}

// The reloaded page's scripts never ran: once more past every cache and
// without its service workers, which a reload past the caches still asks;
// and if that does not help either, the window's own page says so rather
// than leave a page that looks whole and does nothing.
void GtkWebviewWindow::missed_return() {
  if (!view_) return;
  const PageEnd end = return_end_;
  if (++missed_returns_ == 1) {
    std::fprintf(stderr, "The reloaded page did not run its scripts; reloading it past every cache.\n");
    const char* uri = webkit_web_view_get_uri(view_);
    const auto address = parse_absolute_url(uri ? uri : "");
    drop_service_workers(webkit_web_view_get_network_session(view_), address ? address->host : "", gone_.get(),
                         [this, end] {
                           if (!view_) return;
                           install_document_scripts(recovered_marker_script(end));
                           webkit_web_view_reload_bypass_cache(view_);
                           expect_return(end, 1);
                         });
    return;
  }
  std::fprintf(stderr, "The page did not come back; showing the window's own page for it.\n");
  missed_returns_ = 0;
  show_lost_page(end);
}

void GtkWebviewWindow::show_lost_page(PageEnd end) {
  const auto token = random_hex(16);
  const char* uri = webkit_web_view_get_uri(view_);
  if (!token || !uri) return ask_after_repeated_end(end);
  lost_address_ = uri;
  lost_end_ = end;
  lost_choices_ = lost_page_choices(*token);
  webkit_web_view_load_alternate_html(view_, lost_page(lost_address_, *lost_choices_).c_str(), lost_address_.c_str(),
                                      nullptr);
}

bool GtkWebviewWindow::took_lost_page_choice(std::string_view address) {
  if (!lost_choices_ || (address != lost_choices_->reload && address != lost_choices_->quit)) return false;
  const bool reload = address == lost_choices_->reload;
  lost_choices_.reset();
  if (!view_) return true;
  if (reload) {
    std::fprintf(stderr, "Loading the page again, as the user chose.\n");
    install_document_scripts(recovered_marker_script(lost_end_));  // still what it comes back from
    webkit_web_view_load_uri(view_, lost_address_.c_str());
    expect_return(lost_end_);
  } else {
    may_close_ = true;  // nothing of the page is left to ask
    if (window_) gtk_window_close(window_);
  }
  return true;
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
  after(wait, hung_timer_, &GtkWebviewWindow::ask_about_hung_page);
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
