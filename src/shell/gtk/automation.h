#pragma once
// Under WebDriver the windows wait for the session: the driver asks for a
// browsing context and gets the main window's view, made for automation.

#include <webkit/webkit.h>

#include <functional>

#include "shell/context.h"

namespace zorva::shell::gtk {

// Lets the engine take automation sessions, named by `identity` (the driver
// matches its browserName against the product name); each asks
// `main_view` for the view it drives (null when there is none). Both live
// until the process ends.
void serve_automation(WebKitWebContext* web, const Identity& identity, std::function<WebKitWebView*()> main_view);

}  // namespace zorva::shell::gtk
