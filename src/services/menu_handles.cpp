#include "services/menu_handles.h"

#include "common/try.h"
#include "services/page_handles.h"

namespace zorva::services {
namespace {

struct Standard {
  std::string_view label, role, accelerator;
};

Standard standard(Predefined item) {
  switch (item) {
    case Predefined::copy: return {"Copy", "copy", "<Control>c"};
    case Predefined::cut: return {"Cut", "cut", "<Control>x"};
    case Predefined::paste: return {"Paste", "paste", "<Control>v"};
    case Predefined::select_all: return {"Select All", "select_all", "<Control>a"};
    case Predefined::undo: return {"Undo", "undo", "<Control>z"};
    case Predefined::redo: return {"Redo", "redo", "<Control><Shift>z"};
    case Predefined::minimize: return {"Minimize", "minimize", ""};
    case Predefined::maximize: return {"Maximize", "maximize", ""};
    case Predefined::fullscreen: return {"Fullscreen", "fullscreen", "F11"};
    case Predefined::close_window: return {"Close Window", "close_window", "<Control>w"};
    case Predefined::quit: return {"Quit", "quit", "<Control>q"};
    case Predefined::about: return {"About", "about", ""};
    case Predefined::separator: break;
  }
  return {"", "", ""};
}

}  // namespace

Result<std::shared_ptr<MenuNode>> menu_argument(ipc::Request& request, std::string_view key) {
  ZORVA_TRY(const std::int64_t rid, request.args.integer(key));
  ZORVA_TRY(const auto menu, page_handle<MenuResource>(request, rid, "a menu or menu item"));
  return menu->node;
}

std::vector<shell::NativeMenuItem> native_menu(const std::vector<std::shared_ptr<MenuNode>>& nodes) {
  using Type = shell::NativeMenuItem::Type;
  std::vector<shell::NativeMenuItem> out;
  for (const auto& node : nodes) {
    shell::NativeMenuItem item{.id = node->id, .label = node->text, .enabled = node->enabled, .checked = node->checked};
    if (node->accelerator) item.accelerator = gtk_accelerator(*node->accelerator).value_or("");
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
        if (item.label.empty()) item.label = known.label;
        item.role = known.role;
        if (item.accelerator.empty()) item.accelerator = known.accelerator;
        break;
      }
      default: break;
    }
    out.push_back(std::move(item));
  }
  return out;
}

void record_check(const MenuNode& root, std::string_view id, bool checked) {
  for (const auto& child : root.children) {
    if (child->kind == MenuKind::check && child->id == id) child->checked = checked;
    record_check(*child, id, checked);
  }
}

}  // namespace zorva::services
