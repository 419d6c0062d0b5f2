#include "shell/gtk/page_notifications.h"

#include <memory>

namespace zorva::shell::gtk {
namespace {

struct Sender {
  GtkWindow* window;
  linux::DesktopNotifications* notifications;
};

struct Shown {
  linux::DesktopNotifications* notifications;
  linux::DesktopNotifications::Key key;
};

gboolean show(WebKitWebView*, WebKitNotification* notification, Sender* sender) {
  const std::shared_ptr<WebKitNotification> held(WEBKIT_NOTIFICATION(g_object_ref(notification)), g_object_unref);
  GtkWindow* window = sender->window;
  const auto key = sender->notifications->show(
      webkit_notification_get_title(notification) ? webkit_notification_get_title(notification) : "",
      webkit_notification_get_body(notification) ? webkit_notification_get_body(notification) : "",
      [held, window] {
        gtk_window_present(window);
        webkit_notification_clicked(held.get());
      },
      // Gone from the desktop: the page hears it close.
      [held] { webkit_notification_close(held.get()); });
  // The page closed it (or it went from the desktop, which finds it gone already).
  g_signal_connect_data(
      notification, "closed",
      G_CALLBACK(+[](WebKitNotification*, Shown* shown) { shown->notifications->close(shown->key); }),
      new Shown{sender->notifications, key}, [](gpointer shown, GClosure*) { delete static_cast<Shown*>(shown); },
      GConnectFlags(0));
  return TRUE;  // the engine shows nothing of its own
}

}  // namespace

void notify_in_app_name(WebKitWebView* view, GtkWindow* window, linux::DesktopNotifications& notifications) {
  g_signal_connect_data(view, "show-notification", G_CALLBACK(show), new Sender{window, &notifications},
                        [](gpointer sender, GClosure*) { delete static_cast<Sender*>(sender); }, GConnectFlags(0));
}

}  // namespace zorva::shell::gtk
