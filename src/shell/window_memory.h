#pragma once
// What the main window remembers between starts: its size, whether it was
// maximised or fullscreen, where it stood (where the display server tells
// clients), and the page's zoom. Kept in the app's state folder as a small
// JSON file, replaced whole; a file that is missing or unreadable means the
// configured defaults. Platform-free.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "shell/window_state.h"

namespace zorva::shell {

struct WindowMemory {
  std::int64_t width = 0, height = 0;        // logical pixels, the size when neither maximised nor fullscreen
  std::optional<PhysicalPosition> position;  // the frame's top-left on the desktop; none on Wayland
  bool maximized = false, fullscreen = false;
  double zoom = 1.0;
  bool operator==(const WindowMemory&) const = default;
};

std::string window_memory_json(const WindowMemory& memory);
// The failure says what is wrong with the text; sizes are kept within
// 1..100000 and the zoom within the zoom levels.
Result<WindowMemory> parse_window_memory(std::string_view text);

// The file, or the failure that makes the defaults stand (none when there is
// no file: the first start).
Result<std::optional<WindowMemory>> load_window_memory(const std::string& path);

// The memory at `path`, or none at the first start and when it cannot be
// read, which it says in one line on standard error (the defaults stand).
std::optional<WindowMemory> recall_window_memory(const std::string& path);

// Where a window of `size` remembered at `position` goes on the monitors
// present: where it was when its top-left corner is still on one of them;
// otherwise moved onto the nearest one's work area, as far as it fits.
// None when there are no monitors.
std::optional<PhysicalPosition> place_on_monitors(PhysicalPosition position, PhysicalSize size,
                                                  const std::vector<Monitor>& monitors);

}  // namespace zorva::shell
