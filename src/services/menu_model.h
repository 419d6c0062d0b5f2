#pragma once
// The menus a page builds, as plain data: menus hold items, submenus hold
// items and have a text; items are plain, check, icon or predefined (the
// standard entries that do their own job). Every node has an id the page
// hears back when it is activated. The shell turns a menu into native menus
// (a context menu, the window's menu bar) and rebuilds them when a node
// changes. Thread-safety is the owner's.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "shell/image_decoding.h"
#include "shell/native_menus.h"

namespace zorva::services {

enum class MenuKind { menu, submenu, item, check, icon, predefined };

// The standard entries, by the names pages use.
enum class Predefined {
  separator,
  copy,
  cut,
  paste,
  select_all,
  undo,
  redo,
  minimize,
  maximize,
  fullscreen,
  close_window,
  quit,
  about,
};

Result<MenuKind> menu_kind(std::string_view name);  // "Menu", "Submenu", "MenuItem", "Check", "Icon", "Predefined"
std::string_view menu_kind_name(MenuKind kind);
Result<Predefined> predefined_item(std::string_view name);  // "Separator", "Copy", … "CloseWindow", "Quit", "About"
std::string_view predefined_name(Predefined item);

struct MenuNode {
  MenuKind kind = MenuKind::item;
  std::string id;
  std::string text;
  bool enabled = true;
  bool checked = false;                          // check items
  std::optional<std::string> accelerator;        // as the page wrote it, e.g. "CmdOrCtrl+O"
  std::shared_ptr<const shell::RgbaImage> icon;  // icon items; none: no icon
  Predefined predefined = Predefined::separator;
  std::vector<std::shared_ptr<MenuNode>> children;  // menus and submenus
  std::uint32_t handle = 0;                         // the page's handle of this node, given when the page made it

  bool holds_items() const { return kind == MenuKind::menu || kind == MenuKind::submenu; }
};

// Where `child` may go into `parent`: a menu or submenu, never itself or one
// of its own ancestors, and never a whole menu.
Result<void> check_insertion(const MenuNode& parent, const MenuNode& child);

// The most items one menu or submenu holds: a menu is read, not scrolled
// through by the thousand, and the toolkit lays every item out when it shows.
inline constexpr std::size_t kMaxMenuItems = 250;
// Fails when `adding` more items would take `parent` past kMaxMenuItems.
Result<void> check_room(const MenuNode& parent, std::size_t adding);

// A node in the tree below `root` (itself included) by id.
std::shared_ptr<MenuNode> find_by_id(const std::shared_ptr<MenuNode>& root, std::string_view id);

// A page's accelerator as keys: "CmdOrCtrl+Shift+S" is Control, Shift and
// "s"; "Alt+F4" is Alt and "F4". Fails for an empty key or an unknown modifier.
Result<shell::Accelerator> parse_accelerator(std::string_view accelerator);

}  // namespace zorva::services
