#pragma once
// The page's notifications (the web's Notification) shown by the desktop in
// the app's name rather than the engine's, and a click on one brings the
// window forward and reaches the page as the notification's `click` event.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "shell/linux/desktop_notifications.h"

namespace zorva::shell::gtk {

// For as long as `view` lives; `notifications` and `window` outlive it.
void notify_in_app_name(WebKitWebView* view, GtkWindow* window, linux::DesktopNotifications& notifications);

}  // namespace zorva::shell::gtk
