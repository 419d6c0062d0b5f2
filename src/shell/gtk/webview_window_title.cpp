// The window's title: the document's, worded by window_title(), and the
// notice for an address the desktop would not open.

#include <utility>

#include "shell/gtk/webview_window.h"
#include "shell/linux/glib_ptr.h"
#include "shell/linux/open_outside.h"
#include "shell/navigation.h"
#include "shell/window_title.h"

namespace zorva::shell::gtk {

void GtkWebviewWindow::take_page_title() {
  g_signal_connect_swapped(view_, "notify::title", G_CALLBACK(+[](GtkWebviewWindow* self) {
                             linux::guarded([self] {
                               // The document's own word is the latest one.
                               self->page_title_.reset();
                               self->show_title();
                             });
                           }),
                           this);
}

// The origin is the committed document's: the address the engine shows
// changes as soon as a navigation starts, before the old title is gone.
void GtkWebviewWindow::title_committed() {
  const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  document_address_ = uri ? uri : "";
  document_origin_ = document_origin(document_address_, document_origin_);
  page_title_.reset();
  show_title();
}

void GtkWebviewWindow::set_title(std::string title) {
  page_title_ = std::move(title);
  show_title();
}

void GtkWebviewWindow::show_title() {
  if (!window_ || !view_ || document_address_.empty()) return;  // nothing committed yet
  const char* own_title = webkit_web_view_get_title(view_);
  const std::string text =
      window_title({.product = config_.title,
                    .page = page_title_ ? *page_title_ : std::string_view(own_title ? own_title : ""),
                    .origin = document_origin_,
                    .own_page = events_.is_local && events_.is_local(document_address_)});
  gtk_window_set_title(window_, text.c_str());
}

void GtkWebviewWindow::hand_to_desktop(const std::string& address) {
  // The answer may come after the window is gone: the dialogs and their queue
  // are the application's and outlive it.
  linux::open_outside(address, [dialogs = dialogs_, queue = queue_, label = label()](const linux::NotOpened& failure) {
    if (!dialogs) return;
    MessageDialog notice = not_opened_notice(failure.uri, failure.no_handler, failure.reason);
    // In the one queue: a dialog of the page's on screen is answered first.
    if (queue)
      (void)queue->push_own_message(*dialogs, label, std::move(notice), [](std::size_t) {});
    else
      (void)dialogs->show_message(label, std::move(notice), [](std::size_t) {});
  });
}

}  // namespace zorva::shell::gtk
