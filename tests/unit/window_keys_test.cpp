/*
 * Checks which action a key press stands for and how the zoom level moves and is shown. Two
 * lookups read the same press: in the table below, reload comes from window_first_key alone, and
 * zoom, find and fullscreen from page_first_key alone. Zoom goes through a fixed row of levels,
 * one step at a time.
 */
#include "shell/window_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zorva::shell {
namespace {

TEST(WindowKeys, BrowserKeysWithAndWithoutModifiers) {
  struct Case {
    KeyPress key;
    WindowKey page_first, window_first;
  };
  const KeyPress ctrl{.control = true}, ctrl_shift{.control = true, .shift = true};
  // Takes the modifiers by value, so naming a key leaves the shared ctrl and ctrl_shift unchanged.
  const auto with = [](KeyPress mods, std::string_view name) { return mods.name = name, mods; };
  // Shift is not simply ignored: it turns Ctrl+G from next to previous and makes Ctrl+0 and Ctrl+F
  // mean nothing, yet Ctrl+R reloads with or without it. Letters arrive in upper case with Shift,
  // so both names are tried. Alt or Super beside a known key gives no action.
  const Case cases[] = {
      {with(ctrl, "equal"), WindowKey::zoom_in, WindowKey::none},
      {with(ctrl_shift, "plus"), WindowKey::zoom_in, WindowKey::none},  // Ctrl++ on a US layout
      {with(ctrl, "KP_Add"), WindowKey::zoom_in, WindowKey::none},
      {with(ctrl, "minus"), WindowKey::zoom_out, WindowKey::none},
      {with(ctrl_shift, "underscore"), WindowKey::zoom_out, WindowKey::none},
      {with(ctrl, "0"), WindowKey::zoom_reset, WindowKey::none},
      {with(ctrl, "KP_0"), WindowKey::zoom_reset, WindowKey::none},
      {with(ctrl_shift, "0"), WindowKey::none, WindowKey::none},
      {with(ctrl, "f"), WindowKey::find, WindowKey::none},
      {with(ctrl_shift, "F"), WindowKey::none, WindowKey::none},
      {{.name = "F3"}, WindowKey::find_next, WindowKey::none},
      {{.name = "F3", .shift = true}, WindowKey::find_previous, WindowKey::none},
      {with(ctrl, "g"), WindowKey::find_next, WindowKey::none},
      {with(ctrl_shift, "G"), WindowKey::find_previous, WindowKey::none},
      {{.name = "F11"}, WindowKey::fullscreen, WindowKey::none},
      {{.name = "F5"}, WindowKey::none, WindowKey::reload},
      {with(ctrl, "r"), WindowKey::none, WindowKey::reload},
      {with(ctrl_shift, "R"), WindowKey::none, WindowKey::reload},
      {{.name = "r"}, WindowKey::none, WindowKey::none},
      {{.name = "equal"}, WindowKey::none, WindowKey::none},
      {{.name = "F11", .alt = true}, WindowKey::none, WindowKey::none},
      {{.name = "r", .control = true, .alt = true}, WindowKey::none, WindowKey::none},
      {{.name = "f", .control = true, .super = true}, WindowKey::none, WindowKey::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key.name) + (c.key.control ? " with Ctrl" : "") + (c.key.shift ? " with Shift" : ""));
    // Both lookups are asked for each press, so a key that one claims is also shown to be left
    // alone by the other.
    EXPECT_EQ(page_first_key(c.key), c.page_first);
    EXPECT_EQ(window_first_key(c.key), c.window_first);
  }
}

TEST(WindowKeys, ZoomStepsThroughTheLevelsAndStopsAtTheEnds) {
  // Each entry is a level, a direction and the level reached. A level between two steps goes to
  // its neighbour on that side, so 1.05 gives 1.1 or 1.0; one beyond the ends comes back to the
  // nearest end, so 9.0 down gives 3.0.
  const std::pair<std::pair<double, int>, double> cases[] = {
      {{1.0, +1}, 1.1},  {{1.0, -1}, 0.9},  {{0.67, -1}, 0.5}, {{3.0, +1}, 3.0}, {{0.3, -1}, 0.3},
      {{1.05, +1}, 1.1}, {{1.05, -1}, 1.0}, {{9.0, -1}, 3.0},  {{0.1, +1}, 0.3},
  };
  for (const auto& [from, to] : cases) EXPECT_DOUBLE_EQ(zoom_step(from.first, from.second), to) << from.first;
  // The text is a whole percentage: 1.1 times 100 is slightly above 110 in floating point and
  // still has to read 110%.
  for (const auto& [level, shown] : std::vector<std::pair<double, std::string>>{
           {1.0, "100%"}, {0.67, "67%"}, {1.25, "125%"}, {0.3, "30%"}, {3.0, "300%"}, {1.1, "110%"}})
    EXPECT_EQ(zoom_text(level), shown);
}

}  // namespace
}  // namespace zorva::shell
