#pragma once
// A menu exported over the D-Bus menu protocol (com.canonical.dbusmenu), the
// way a tray host shows a tray icon's menu: the host asks for the layout,
// shows it itself and sends back "clicked" events. Items are numbered from
// 1 in menu order (0 is the root) and renumbered when the menu changes,
// with a new revision. Main thread only.

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "shell/native_menus.h"

namespace zorva::shell::linux {

class DbusMenu {
 public:
  // A chosen item (a check item's new state with it).
  using Chosen = std::function<void(const NativeMenuItem& item, std::optional<bool> checked)>;

  DbusMenu(Chosen chosen) : chosen_(std::move(chosen)) {}
  ~DbusMenu() { unexport(); }
  DbusMenu(const DbusMenu&) = delete;
  DbusMenu& operator=(const DbusMenu&) = delete;

  Result<void> export_at(GDBusConnection* connection, const char* path);
  void unexport();
  // Shows `items` from now on and tells the host.
  void set_items(std::vector<NativeMenuItem> items);

 private:
  struct Entry {
    const NativeMenuItem* item;  // none for the root
    std::vector<int> children;
  };
  void number(const std::vector<NativeMenuItem>& items, int parent);
  GVariant* layout(int id, int depth, const char* const* names) const;
  GVariant* properties(int id, const char* const* names) const;
  void call(const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation);
  bool clicked(int id);

  static const GDBusInterfaceVTable kVTable;

  Chosen chosen_;
  std::vector<NativeMenuItem> items_;
  std::vector<Entry> entries_{{nullptr, {}}};
  guint revision_ = 1;
  GDBusConnection* connection_ = nullptr;  // not owned
  std::string path_;
  guint registration_ = 0;
};

// An accelerator in the protocol's form: Control+Shift+S is {"Control", "Shift", "s"}.
std::vector<std::string> shortcut_keys(const Accelerator& accelerator);

}  // namespace zorva::shell::linux
