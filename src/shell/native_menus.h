#pragma once
// Native menus as the menu service hands them to the platform: a finished
// tree of labels, states and roles. The platform shows it as a context menu
// or as a window's menu bar, wires accelerators, and reports activations.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "shell/image_decoding.h"
#include "shell/label.h"
#include "shell/window_state.h"

namespace zorva::shell {

// A key with the modifiers held for it. `key` is a single character in lower
// case ("o", "+") or a key's name ("F4", "Delete", "Space").
struct Accelerator {
  bool control = false, shift = false, alt = false, super = false;
  std::string key;

  bool operator==(const Accelerator&) const = default;
};

struct NativeMenuItem {
  enum class Type { item, check, submenu, separator };
  Type type = Type::item;
  std::string id;  // reported when activated
  Label label;
  bool enabled = true, checked = false;
  std::optional<Accelerator> accelerator;
  std::string role;  // a standard job the platform does itself ("copy", "quit", …); empty for none
  std::shared_ptr<const RgbaImage> icon;  // shown beside the label; none for most items
  std::vector<NativeMenuItem> children;   // submenus

  bool operator==(const NativeMenuItem&) const = default;
};

class NativeMenus {
 public:
  virtual ~NativeMenus() = default;
  // Called for every activation of an item with an id and no role (a check
  // item's new state with it).
  using Activated = std::function<void(std::string_view window, std::string_view id, std::optional<bool> checked)>;
  virtual void on_activated(Activated activated) = 0;
  // A context menu in `window`, at `at` (logical pixels in the web view) or
  // at the pointer.
  virtual Result<void> popup(std::string_view window, const std::vector<NativeMenuItem>& items,
                             std::optional<PhysicalPosition> at) = 0;
  // Closes the window's context menu, if one is open, so nothing more can
  // be chosen from it (its page's document has ended).
  virtual void close_popup(std::string_view window) = 0;
  // The window's menu bar (none: removed); accelerators work while it is set.
  virtual Result<void> set_menu_bar(std::string_view window, std::optional<std::vector<NativeMenuItem>> items) = 0;
};

}  // namespace zorva::shell
