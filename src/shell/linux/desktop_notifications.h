#pragma once
// Desktop notifications in the app's own name, over the desktop's
// notification service (org.freedesktop.Notifications on the session bus):
// each carries the app's name, icon and desktop entry, and a click on one
// runs what the caller gave for it. Main thread only.

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "shell/linux/glib_ptr.h"

namespace zorva::shell::linux {

struct NotificationIdentity {
  std::string app_name;       // "ZORVA Workspace"
  std::string icon;           // an icon name of the theme, the desktop entry's
  std::string desktop_entry;  // "com.zorva.workspace"
};

class DesktopNotifications {
 public:
  explicit DesktopNotifications(NotificationIdentity identity) : identity_(std::move(identity)) {}
  ~DesktopNotifications();
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  // Shows a notification. `clicked` runs when the user activates it, `gone`
  // once it is closed by anyone or cannot be shown (no service): either may
  // be the last thing the caller hears of it. The key names it for close().
  using Key = std::uint64_t;
  Key show(const std::string& title, const std::string& body, std::function<void()> clicked,
           std::function<void()> gone);
  // Takes it off the screen (the page closed it).
  void close(Key key);

 private:
  struct Shown {
    std::uint32_t id = 0;  // the service's, once it has answered
    std::function<void()> clicked, gone;
  };
  GDBusConnection* bus();
  void on_signal(const char* name, GVariant* parameters);
  void forget(Key key);

  NotificationIdentity identity_;
  GObjectPtr<GDBusConnection> bus_;
  guint subscription_ = 0;
  Key next_key_ = 1;
  std::map<Key, Shown> shown_;
  // Alive while calls are out, so a reply after the notifications go finds nothing.
  std::shared_ptr<DesktopNotifications*> self_ = std::make_shared<DesktopNotifications*>(this);
};

}  // namespace zorva::shell::linux
