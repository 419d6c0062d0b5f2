/*
 * Writes screen and window state as JSON text, the larger forms built from the smaller ones, and
 * finds the monitor under a point.
 */
#include "services/state_json.h"

#include "calls/json_writer.h"

namespace zorva::services {

std::string to_json(const shell::PhysicalSize& size) {
  return "{\"width\":" + std::to_string(size.width) + ",\"height\":" + std::to_string(size.height) + "}";
}

std::string to_json(const shell::PhysicalPosition& position) {
  return "{\"x\":" + std::to_string(position.x) + ",\"y\":" + std::to_string(position.y) + "}";
}

std::string to_json(const shell::Monitor& monitor) {
  return "{\"name\":" + json::quoted(monitor.name) + ",\"position\":" + to_json(monitor.position) +
         ",\"size\":" + to_json(monitor.size) + ",\"scaleFactor\":" + json::number(monitor.scale_factor) +
         ",\"workArea\":{\"position\":" + to_json(monitor.work_position) + ",\"size\":" + to_json(monitor.work_size) +
         "}}";
}

std::string to_json(const std::optional<shell::Monitor>& monitor) { return monitor ? to_json(*monitor) : "null"; }

std::string to_json(const std::vector<shell::Monitor>& monitors) {
  std::string out = "[";
  for (const shell::Monitor& monitor : monitors) {
    // Beyond length 1 something follows the bracket, so a comma is due.
    if (out.size() > 1) out += ',';
    out += to_json(monitor);
  }
  return out + "]";
}

std::optional<shell::Monitor> monitor_at(const std::vector<shell::Monitor>& monitors, double x, double y) {
  for (const shell::Monitor& monitor : monitors) {
    const auto& [left, top] = monitor.position;
    // Left and top edges belong to the monitor, right and bottom do not. With two 1920 wide
    // monitors side by side, x = 1920 is on the second only. Where areas overlap, the first in the
    // list wins.
    if (x >= left && y >= top && x < left + monitor.size.width && y < top + monitor.size.height) return monitor;
  }
  return std::nullopt;
}

}  // namespace zorva::services
