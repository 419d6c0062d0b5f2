#pragma once
// A private session bus (its own dbus-daemon) and, on it, a small tray host:
// a StatusNotifierWatcher that records the icons registering with it, and
// the calls a real host makes to read an icon and its menu and to click them.
// When asked, it also serves desktop notifications and records what it is
// sent. The app started while it exists talks to that bus.

#include <gio/gio.h>
#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zorva::test {

// A registered icon: the bus name and object path its host reads it at.
struct TrayItem {
  std::string name, path;
  bool operator==(const TrayItem&) const = default;
};

class TrayHost {
 public:
  // `with_watcher`: whether a watcher is on the bus from the start.
  explicit TrayHost(bool with_watcher);
  ~TrayHost();
  TrayHost(const TrayHost&) = delete;
  TrayHost& operator=(const TrayHost&) = delete;

  // The `count`th icon that registered, once it has. An icon registers by its
  // bus name (read at /StatusNotifierItem) or by its object path (read on
  // the caller's unique name), as hosts accept both.
  std::optional<TrayItem> registered(std::size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(10));
  // The watcher leaves the bus and comes back, as a restarted host does.
  void restart_watcher();

  // An item property, printed as GVariant text ("'Workspace'", "[(2, 1, [byte 0x04, …])]").
  std::string property(const TrayItem& item, const char* name);
  // Fails (throws) when the item is not on the bus.
  void call(const TrayItem& item, const char* method, GVariant* parameters);
  // The item's menu, an entry a line: "<id> <label>" with "[checkmark=0|1]",
  // "(separator)", "(disabled)", "{shortcut}" and two spaces of indent a level.
  std::string menu(const TrayItem& item);
  void click_menu(const TrayItem& item, int id);
  bool on_bus(const std::string& name);

  // Owns org.freedesktop.Notifications from now on.
  void serve_notifications();
  // The notifications received so far, one "summary | body" each, and each
  // one's sender as it names itself: "app name | icon | desktop-entry hint".
  std::vector<std::string> notifications();
  std::vector<std::string> notification_senders();
  // The user activates notification `id` (numbered from 1 as they came).
  void activate_notification(std::uint32_t id);

 private:
  void own_watcher();
  GDBusConnection* connection() const { return connection_; }

  std::string config_path_;
  pid_t daemon_ = -1;
  std::string address_, previous_address_;
  bool had_address_ = false;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
  GDBusConnection* connection_ = nullptr;
  guint owner_ = 0, registration_ = 0;
  std::mutex mutex_;
  std::vector<TrayItem> items_;
  std::vector<std::string> notifications_, senders_;
  guint notifications_registration_ = 0;
};

}  // namespace zorva::test
