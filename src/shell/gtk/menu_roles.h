#pragma once
// The standard jobs of predefined menu items ("copy", "quit", …), done by the
// shell itself on a window, wherever the item was chosen (a window's menus or
// a tray icon's menu), and "present", which brings the window to the front
// (a click on a tray icon).

#include <string>

#include "shell/gtk/webview_window.h"

namespace zorva::shell::gtk {

void do_role(GtkWebviewWindow& window, const std::string& role);

}  // namespace zorva::shell::gtk
