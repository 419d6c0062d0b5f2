/*
 * Links the page's menu handles to the menus the platform shows. `menu_argument` finds the node
 * behind a handle, `native_menu` copies a tree of nodes into native items, and `record_check`
 * writes a check state back into the nodes. The native items are a snapshot: a later change to a
 * node shows only after `native_menu` runs again.
 */
#include "services/menu_handles.h"

#include "common/try.h"
#include "services/page_handles.h"

namespace zorva::services {
namespace {

// The views point at string literals, so they stay valid after `standard` returns.
struct Standard {
  std::string_view label, role;
  std::optional<shell::Accelerator> accelerator;
};

shell::Accelerator control(std::string key, bool shift = false) {
  return {.control = true, .shift = shift, .key = key};
}

Standard standard(Predefined item) {
  switch (item) {
    case Predefined::copy: return {"Copy", "copy", control("c")};
    case Predefined::cut: return {"Cut", "cut", control("x")};
    case Predefined::paste: return {"Paste", "paste", control("v")};
    case Predefined::select_all: return {"Select All", "select_all", control("a")};
    case Predefined::undo: return {"Undo", "undo", control("z")};
    case Predefined::redo: return {"Redo", "redo", control("z", true)};
    case Predefined::minimize: return {"Minimize", "minimize", std::nullopt};
    case Predefined::maximize: return {"Maximize", "maximize", std::nullopt};
    case Predefined::fullscreen: return {"Fullscreen", "fullscreen", shell::Accelerator{.key = "F11"}};
    case Predefined::close_window: return {"Close Window", "close_window", control("w")};
    case Predefined::quit: return {"Quit", "quit", control("q")};
    case Predefined::about: return {"About", "about", std::nullopt};
    // Separators have no label, role or shortcut; `native_menu` handles them before it would call
    // this.
    case Predefined::separator: break;
  }
  return {"", "", std::nullopt};
}

}  // namespace

Result<std::shared_ptr<MenuNode>> menu_argument(calls::Request& request, std::string_view key) {
  ZORVA_TRY(const std::int64_t rid, request.args.integer(key));
  ZORVA_TRY(const auto menu, page_handle<MenuResource>(request, rid, "a menu or menu item"));
  // The node is shared, not copied: a change made through it is seen wherever the same node is
  // used.
  return menu->node;
}

std::vector<shell::NativeMenuItem> native_menu(const std::vector<std::shared_ptr<MenuNode>>& nodes) {
  using Type = shell::NativeMenuItem::Type;
  std::vector<shell::NativeMenuItem> out;
  for (const auto& node : nodes) {
    shell::NativeMenuItem item{
        .id = node->id, .label = shell::marked_label(node->text), .enabled = node->enabled, .checked = node->checked};
    // An accelerator that does not parse is dropped without an error; a predefined item then falls
    // back to its standard one.
    if (node->accelerator)
      if (auto keys = parse_accelerator(*node->accelerator)) item.accelerator = std::move(*keys);
    switch (node->kind) {
      case MenuKind::submenu:
        item.type = Type::submenu;
        item.children = native_menu(node->children);
        break;
      case MenuKind::check: item.type = Type::check; break;
      case MenuKind::icon: item.icon = node->icon; break;
      case MenuKind::predefined: {
        if (node->predefined == Predefined::separator) {
          item.type = Type::separator;
          break;
        }
        const Standard known = standard(node->predefined);
        // The node's own text wins, but the role stays: a `copy` item labelled "Duplicate" still
        // has the role "copy".
        if (item.label.text.empty()) item.label = {std::string(known.label), std::nullopt};
        item.role = known.role;
        if (!item.accelerator) item.accelerator = known.accelerator;
        break;
      }
      default: break;
    }
    out.push_back(std::move(item));
  }
  return out;
}

// `root` itself is not tested, only what lies below it. The search goes on after a match, so items
// sharing an `id` all get the same state.
void record_check(const MenuNode& root, std::string_view id, bool checked) {
  for (const auto& child : root.children) {
    if (child->kind == MenuKind::check && child->id == id) child->checked = checked;
    record_check(*child, id, checked);
  }
}

}  // namespace zorva::services
