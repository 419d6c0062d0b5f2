#pragma once
// Tray icons through the freedesktop StatusNotifierItem protocol, spoken with
// GIO on the session bus: each icon has a connection and a bus name of its
// own ("org.kde.StatusNotifierItem-<pid>-<n>"), exports the item at
// /StatusNotifierItem and its menu (D-Bus menu protocol) at /MenuBar, and
// registers with the tray host's StatusNotifierWatcher, again whenever a
// watcher (re)appears. Icons go as ARGB32 pixmaps and, for hosts that read
// icons from files, as PNG files in an icon folder, removed with the icon.

#include <map>
#include <memory>
#include <string>

#include "shell/native_tray.h"

namespace zorva::shell::gtk {

class StatusNotifierTray final : public NativeTray {
 public:
  using DoRole = std::function<void(const std::string& role)>;
  // `icon_folder`: where icon files go when the icon names no folder of its own.
  StatusNotifierTray(std::string icon_folder, DoRole do_role);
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
  std::string icon_folder_;
  DoRole do_role_;
  Clicked clicked_;
  Chosen chosen_;
  std::map<std::string, std::unique_ptr<Item>, std::less<>> items_;
  int next_number_ = 0;
};

}  // namespace zorva::shell::gtk
