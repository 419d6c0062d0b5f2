#pragma once
// The window a window or web-view command acts on.

#include <string>

#include "common/error.h"
#include "common/try.h"
#include "calls/command.h"
#include "shell/app.h"

namespace zorva::services {

// The window named by the optional `label` argument, else the caller's own.
inline Result<shell::WebviewWindow*> target_window(shell::App& app, calls::Request& request) {
  ZORVA_TRY(const auto label, request.args.optional_text("label"));
  const std::string name = label ? *label : std::string(request.context.page.window);
  shell::WebviewWindow* window = app.get_webview_window(name);
  if (!window) return fail("window not found: " + name);
  return window;
}

}  // namespace zorva::services
