#pragma once
// Tray icons through the freedesktop StatusNotifierItem protocol, spoken with
// GIO on the session bus. All icons share one connection (one descriptor,
// however many icons): icon n exports its item at /StatusNotifierItem/<n>
// and its menu (D-Bus menu protocol) at /StatusNotifierItem/<n>/Menu, and
// registers with the tray host's StatusNotifierWatcher by that object path,
// again whenever a watcher (re)appears. Hosts forget an item only when its
// bus name leaves the bus, so removing one icon moves the others to a fresh
// connection and closes the old one. Icons go as ARGB32 pixmaps and, for
// hosts that read icons from files, as PNG files in an icon folder, removed
// with the icon.

#include <gio/gio.h>

#include <map>
#include <memory>
#include <string>

#include "shell/linux/glib_ptr.h"
#include "shell/native_tray.h"

namespace zorva::shell::linux {

class StatusNotifierTray final : public NativeTray {
 public:
  using DoRole = std::function<void(const std::string& role)>;
  // Icon files that no chosen folder takes go to a folder of this process's
  // own in the user's runtime folder, named after `identifier`.
  StatusNotifierTray(std::string_view identifier, DoRole do_role);
  ~StatusNotifierTray() override;

  Result<void> add(const TrayIcon& icon) override;
  Result<void> update(const TrayIcon& icon) override;
  void remove(std::string_view id) override;
  void on_click(Clicked clicked) override { clicked_ = std::move(clicked); }
  void on_menu_chosen(Chosen chosen) override { chosen_ = std::move(chosen); }
  // Takes every icon away and deletes the icon files (at exit).
  void remove_all();

  struct Item;

 private:
  // The shared connection, made with the first icon.
  Result<void> connect();
  void disconnect();
  // The watcher that appeared (first, or after a host restart) learns every icon.
  static void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer tray);
  static void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer tray);
  void register_with_watcher(const Item& item) const;

  // Moves the icons that stay to a fresh connection, once for all the
  // removals of one main-loop turn (a page that goes takes all its icons).
  static gboolean rehome(gpointer tray);

  GObjectPtr<GDBusConnection> connection_;
  guint watcher_watch_ = 0, rehoming_ = 0;
  std::string watcher_owner_;  // empty while no watcher is known
  std::string icon_folder_;
  DoRole do_role_;
  Clicked clicked_;
  Chosen chosen_;
  std::map<std::string, std::unique_ptr<Item>, std::less<>> items_;
  int next_number_ = 0;
};

}  // namespace zorva::shell::linux
