/*
 * Converts the remembered window state to a line of JSON and back, and finds a place for the
 * window on the monitors present. Reading goes through three layers: the parser checks the text,
 * the loader tells a missing file from a failure, and the recall function turns a failure into a
 * message and no memory. Placement is a separate step that works only on the values it is given.
 */
#include "shell/window_memory.h"

#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "common/state_file.h"
#include "common/try.h"
#include "shell/window_keys.h"

namespace zorva::shell {
namespace {

constexpr std::int64_t kLargestSide = 100000;

// Zero inside the range, whose end is exclusive, otherwise the distance to its nearest pixel. For
// start 0 and length 1920, 1919 gives 0, 1920 gives 1 and -5 gives 5.
std::int64_t distance_outside(std::int64_t value, std::int64_t start, std::int64_t length) {
  if (value < start) return start - value;
  if (value >= start + length) return value - (start + length - 1);
  return 0;
}

}  // namespace

std::string window_memory_json(const WindowMemory& memory) {
  std::ostringstream out;
  out << "{\"width\":" << memory.width << ",\"height\":" << memory.height;
  // Both coordinates are written or neither, as the parser refuses a lone one.
  if (memory.position) out << ",\"x\":" << memory.position->x << ",\"y\":" << memory.position->y;
  out << ",\"maximized\":" << (memory.maximized ? "true" : "false")
      << ",\"fullscreen\":" << (memory.fullscreen ? "true" : "false") << ",\"zoom\":" << memory.zoom << "}\n";
  return out.str();
}

Result<WindowMemory> parse_window_memory(std::string_view text) {
  // The object refers to memory the parser owns, so the parser must outlive the reads below.
  simdjson::dom::parser parser;
  simdjson::dom::object object;
  if (parser.parse(simdjson::padded_string(text)).get(object)) return fail("not a JSON object");
  WindowMemory memory;
  // simdjson's get returns an error code, so true means failure; a fractional size such as 800.5
  // fails too, being no integer.
  if (object["width"].get(memory.width) || object["height"].get(memory.height)) return fail("no width and height");
  if (memory.width < 1 || memory.height < 1 || memory.width > kLargestSide || memory.height > kLargestSide)
    return fail("a size out of range");
  std::int64_t x = 0, y = 0;
  // A coordinate of the wrong type counts as absent, so when both are unusable the size is still
  // kept and only the position is dropped.
  const bool has_x = !object["x"].get(x), has_y = !object["y"].get(y);
  if (has_x != has_y) return fail("half a position");
  if (has_x) memory.position = PhysicalPosition{x, y};
  // Flags and zoom are optional: an older file without them means the defaults.
  if (object["maximized"].get(memory.maximized)) memory.maximized = false;
  if (object["fullscreen"].get(memory.fullscreen)) memory.fullscreen = false;
  double zoom = 1.0;
  // A zoom of 5 becomes 3.0 and 0.1 becomes 0.3; one that is no number leaves the default 1.0.
  if (!object["zoom"].get(zoom) && std::isfinite(zoom))
    memory.zoom = std::clamp(zoom, std::ranges::min(kZoomLevels), std::ranges::max(kZoomLevels));
  return memory;
}

Result<std::optional<WindowMemory>> load_window_memory(const std::string& path) {
  ZORVA_TRY(const std::optional<std::string> text, read_state_file(path, 4096));
  // An empty optional inside a success means there is no file, which keeps the first start apart
  // from a failure.
  if (!text) return std::optional<WindowMemory>{};
  ZORVA_TRY(WindowMemory memory, parse_window_memory(*text));
  return std::optional<WindowMemory>(memory);
}

std::optional<WindowMemory> recall_window_memory(const std::string& path) {
  // An empty path gives no memory and prints nothing.
  if (path.empty()) return std::nullopt;
  auto memory = load_window_memory(path);
  if (memory) return *memory;
  std::fprintf(stderr, "the window's state from the last run (%s) cannot be read: %s; starting with the defaults\n",
               path.c_str(), memory.error().text.c_str());
  return std::nullopt;
}

std::optional<PhysicalPosition> place_on_monitors(PhysicalPosition position, PhysicalSize size,
                                                  const std::vector<Monitor>& monitors) {
  if (monitors.empty()) return std::nullopt;
  const Monitor* nearest = nullptr;
  std::int64_t nearest_distance = 0;
  for (const Monitor& monitor : monitors) {
    const std::int64_t distance =
        distance_outside(position.x, monitor.position.x, monitor.size.width) +
        distance_outside(position.y, monitor.position.y, monitor.size.height);
    // The test uses the monitor's full area, not its work area, so a corner under a panel still
    // counts as present and the position is returned unchanged.
    if (distance == 0) return position;
    // The strict comparison lets the earlier monitor in the list win a tie.
    if (!nearest || distance < nearest_distance) nearest = &monitor, nearest_distance = distance;
  }
  const auto fit = [](std::int64_t value, std::int64_t start, std::int64_t length, std::int64_t side) {
    // Keeps the far edge inside where it can: start 0, length 1920 and side 800 turn 2500 into
    // 1120. For a window larger than the area, max makes both bounds equal to start; without it
    // the upper bound would fall below the lower, which std::clamp does not allow.
    return std::clamp(value, start, start + std::max<std::int64_t>(0, length - side));
  };
  return PhysicalPosition{fit(position.x, nearest->work_position.x, nearest->work_size.width, size.width),
                          fit(position.y, nearest->work_position.y, nearest->work_size.height, size.height)};
}

}  // namespace zorva::shell
