/*
 * Maps key presses to window actions in two separate groups, and moves a zoom level along a sorted
 * table. The lookups keep no state and carry nothing out: they return the action, or none. A press
 * with alt or super held is none in both.
 */
#include "shell/window_keys.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <span>

namespace zorva::shell {
namespace {

bool any_of(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::ranges::find(names, name) != names.end();
}

}  // namespace

WindowKey page_first_key(const KeyPress& key) {
  if (key.alt || key.super) return WindowKey::none;
  if (key.control) {
    // Ctrl++ is Ctrl+Shift+= on most layouts: shift does not matter for zoom.
    if (any_of(key.name, {"equal", "plus", "KP_Add"})) return WindowKey::zoom_in;
    if (any_of(key.name, {"minus", "underscore", "KP_Subtract"})) return WindowKey::zoom_out;
    // KP_Insert is the keypad's 0 with Num Lock off.
    if (!key.shift && any_of(key.name, {"0", "KP_0", "KP_Insert"})) return WindowKey::zoom_reset;
    if (!key.shift && any_of(key.name, {"f", "F"})) return WindowKey::find;
    // Caps Lock also changes the letter's case, so shift alone decides the direction.
    if (any_of(key.name, {"g", "G"})) return key.shift ? WindowKey::find_previous : WindowKey::find_next;
    return WindowKey::none;
  }
  if (key.name == "F3") return key.shift ? WindowKey::find_previous : WindowKey::find_next;
  if (key.name == "F11" && !key.shift) return WindowKey::fullscreen;
  return WindowKey::none;
}

WindowKey window_first_key(const KeyPress& key) {
  if (key.alt || key.super) return WindowKey::none;
  if (key.name == "F5" || key.name == "Reload") return WindowKey::reload;
  if (key.control && any_of(key.name, {"r", "R"})) return WindowKey::reload;
  return WindowKey::none;
}

double zoom_step(double level, int direction) {
  const auto levels = std::span(kZoomLevels);
  if (direction > 0) {
    // The small margin makes a level within rounding error of a step count as that step: 1.0 goes
    // in to 1.1, and 1.05 goes out to 1.0.
    const auto next = std::ranges::upper_bound(levels, level + 1e-6);
    return next == levels.end() ? levels.back() : *next;
  }
  const auto below = std::ranges::lower_bound(levels, level - 1e-6);
  return below == levels.begin() ? levels.front() : *std::prev(below);
}

std::string zoom_text(double level) { return std::to_string(std::lround(level * 100)) + "%"; }

}  // namespace zorva::shell
