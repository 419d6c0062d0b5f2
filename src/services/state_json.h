#pragma once
// The JSON forms of window and screen state that the window and webview
// services answer with (documented for the page in web/api/window.d.ts):
//   size      {"width": 1400, "height": 900}           physical pixels
//   position  {"x": 0, "y": 0}                          physical pixels
//   monitor   {"name", "position", "size", "scaleFactor", "workArea": {"position", "size"}}

#include <optional>
#include <string>
#include <vector>

#include "shell/window_state.h"

namespace zorva::services {

std::string to_json(const shell::PhysicalSize& size);
std::string to_json(const shell::PhysicalPosition& position);
std::string to_json(const shell::Monitor& monitor);
std::string to_json(const std::optional<shell::Monitor>& monitor);  // null when none
std::string to_json(const std::vector<shell::Monitor>& monitors);

// The monitor whose area holds the physical point (x, y), if any.
std::optional<shell::Monitor> monitor_at(const std::vector<shell::Monitor>& monitors, double x, double y);

}  // namespace zorva::services
