#pragma once
// Menus as handles of the page, shared by the services that show them: the
// menu service (context menus, menu bars) and the tray service (a tray
// icon's menu). A menu shown in several places is shown again everywhere
// when one of its nodes changes. Main thread only.

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "calls/command.h"
#include "services/menu_model.h"
#include "shell/native_menus.h"

namespace zorva::services {

inline constexpr const char* kMenuEvent = "zorva://menu-event";

struct MenuResource final : calls::Resource {
  explicit MenuResource(std::shared_ptr<MenuNode> node) : node(std::move(node)) {}
  std::shared_ptr<MenuNode> node;
};

// The page's menu or menu item named by the integer argument `key`.
Result<std::shared_ptr<MenuNode>> menu_argument(calls::Request& request, std::string_view key = "rid");

// The nodes as the platform shows them: predefined items get their standard
// label, job and accelerator, separators split sections.
std::vector<shell::NativeMenuItem> native_menu(const std::vector<std::shared_ptr<MenuNode>>& nodes);

// Sets the state of every check item `id` below `root` (a choice made in a
// native menu, which has already toggled itself).
void record_check(const MenuNode& root, std::string_view id, bool checked);

// Where menus are shown: each place refreshes its copy when told of a change.
class MenuChanges {
 public:
  void subscribe(std::function<void()> refresh) { refreshers_.push_back(std::move(refresh)); }
  void changed() const {
    for (const auto& refresh : refreshers_) refresh();
  }

 private:
  std::vector<std::function<void()>> refreshers_;
};

}  // namespace zorva::services
