#pragma once
// The keys every web window answers, as browsers do: zoom, find in page,
// fullscreen and reload. Keys are named as the X keysyms name them ("equal",
// "KP_Add", "F11"). Platform-free.

#include <string>
#include <string_view>

namespace zorva::shell {

enum class WindowKey { none, zoom_in, zoom_out, zoom_reset, find, find_next, find_previous, fullscreen, reload };

struct KeyPress {
  std::string_view name;
  bool control = false, shift = false, alt = false, super = false;
};

// A key the page sees first: it keeps one it handles itself (preventDefault
// on its keydown), as a page's own shortcuts would otherwise never work.
WindowKey page_first_key(const KeyPress& key);
// A key the window keeps whatever the page does: a page that hangs, or one
// that the start address failed to load, can always be reloaded.
WindowKey window_first_key(const KeyPress& key);

// The zoom levels a page steps through, as in browsers.
inline constexpr double kZoomLevels[] = {0.3, 0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

// The next level from `level` towards `direction` (+1 in, -1 out), or the
// end's own level at either end. A level between two steps (from a page or
// an older run) goes to the next step that way.
double zoom_step(double level, int direction);

// A zoom level as the window shows it for a moment after a change: "110%".
std::string zoom_text(double level);

}  // namespace zorva::shell
