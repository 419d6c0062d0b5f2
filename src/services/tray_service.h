#pragma once
// The tray service: tray icons as handles of the page, each with an id, an
// image, a tooltip, a title and a menu (a menu handle, kept current as its
// items change). A click on the icon sends the page "zorva://tray-event" with
// {id, type: "Click", button, buttonState, position} (a left click that does
// not open the menu also brings the window to the front); choosing an item of its
// menu sends "zorva://menu-event" as the menu service's menus do. An icon
// goes when its handle is closed or its page goes away. Without a tray host
// on the session bus, `new` fails with a clear text.
//
// On Linux `set_icon_as_template` has no effect (template icons are macOS's).

#include <memory>

#include "calls/command.h"
#include "services/menu_handles.h"
#include "shell/app.h"
#include "shell/file_scope.h"

namespace zorva::services {

inline constexpr const char* kTrayEvent = "zorva://tray-event";

// Tray icons of one page. Desktops show a handful at most; each is objects on
// the session bus and an icon file on disk.
inline constexpr std::size_t kMaxTrayIconsPerPage = 32;
extern const calls::PageLimit kTrayIconsLimit;

// `scope` admits the folders a page may have icon files written to.
calls::Service tray_service(shell::App& app, std::shared_ptr<MenuChanges> changes,
                            std::shared_ptr<const shell::FileScope> scope);

}  // namespace zorva::services
