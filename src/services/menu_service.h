#pragma once
// The menu service: menus built by the page as handles (menus, submenus,
// items, check items, icon items, predefined items), shown as a context menu
// or as the window's menu bar. Activating an item sends the page the event
// "zorva://menu-event" with {id} (and {checked} for a check item);
// predefined items do their job instead.

#include <memory>

#include "calls/command.h"
#include "services/menu_handles.h"
#include "shell/app.h"

namespace zorva::services {

// `changes` tells every place that shows menus when one of them changes.
calls::Service menu_service(shell::App& app, std::shared_ptr<MenuChanges> changes);

}  // namespace zorva::services
