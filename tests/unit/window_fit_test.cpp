// A window's size and place fitted into a monitor's work area: what fits
// stays, what is too large shrinks (its minimum too, only when that cannot
// fit), what stands off the area moves onto it, frame included.
#include "shell/window_fit.h"

#include <gtest/gtest.h>

namespace zorva::shell {
namespace {

// A screen of 1600×1000 at scale 2 with a panel of 40 along the top, and a
// frame of 1, 1, 20, 5 around the content.
constexpr WorkArea kWork{.position = {0, 40}, .size = {1600, 960}};
// Leaves 1600 - 1 - 1 = 1598 by 960 - 20 - 5 = 935 for the content in kWork, the largest size the
// cases below expect with this frame.
constexpr FrameMargins kFrame{.left = 1, .right = 1, .top = 20, .bottom = 5};

// One call of fit_window: the fields before the last are its input beside the work area, and fit
// is the whole expected result.
struct Case {
  const char* what;
  PhysicalSize size, minimum;
  // Without a position none is made up: the result has none either.
  std::optional<PhysicalPosition> position;
  FrameMargins frame;
  WindowFit fit;
};

TEST(WindowFit, SizeMinimumAndPlaceComeInsideTheWorkArea) {
  // Sizes are the content's, positions the frame's top-left corner. At 900,700 a content of
  // 1000×600 is 1002×625 with its frame, so it moves to 1600 - 1002 = 598 and 40 + 960 - 625 =
  // 375. When even the smallest content cannot fit with its frame, the top-left corner of the area
  // wins over the right and bottom edges.
  const Case cases[] = {
      {"what fits stays",
       {1000, 600},
       {400, 300},
       PhysicalPosition{100, 100},
       kFrame,
       {{1000, 600}, {400, 300}, PhysicalPosition{100, 100}}},
      {"the default at scale 2 shrinks, its minimum too",
       {2800, 1800},
       {2000, 1200},
       std::nullopt,
       kFrame,
       {{1598, 935}, {1598, 935}, std::nullopt}},
      {"a minimum that fits is kept",
       {2800, 1800},
       {1200, 800},
       std::nullopt,
       kFrame,
       {{1598, 935}, {1200, 800}, std::nullopt}},
      {"a size under its minimum comes up to it",
       {300, 200},
       {400, 300},
       std::nullopt,
       kFrame,
       {{400, 300}, {400, 300}, std::nullopt}},
      {"exactly the room, frame included",
       {1598, 935},
       {0, 0},
       PhysicalPosition{0, 40},
       kFrame,
       {{1598, 935}, {0, 0}, PhysicalPosition{0, 40}}},
      {"a right and bottom edge off the area moves back",
       {1000, 600},
       {0, 0},
       PhysicalPosition{900, 700},
       kFrame,
       {{1000, 600}, {0, 0}, PhysicalPosition{598, 375}}},
      {"above and left of the area moves down and right",
       {1000, 600},
       {0, 0},
       PhysicalPosition{-300, 0},
       kFrame,
       {{1000, 600}, {0, 0}, PhysicalPosition{0, 40}}},
      {"too large and off the area: shrinks and goes to its corner",
       {4000, 3000},
       {0, 0},
       PhysicalPosition{5000, -900},
       kFrame,
       {{1598, 935}, {0, 0}, PhysicalPosition{0, 40}}},
      {"without a frame the whole area is the content's",
       {4000, 3000},
       {2000, 1200},
       PhysicalPosition{10, 10},
       {},
       {{1600, 960}, {1600, 960}, PhysicalPosition{0, 40}}},
      {"a frame wider than the area leaves a content of one",
       {100, 100},
       {50, 50},
       PhysicalPosition{10, 50},
       {.left = 1000, .right = 1000, .top = 1000, .bottom = 1000},
       {{1, 1}, {1, 1}, PhysicalPosition{0, 40}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WindowFit got = fit_window(c.size, c.minimum, c.position, c.frame, kWork);
    EXPECT_EQ(got.size, c.fit.size);
    // The minimum is checked apart from the size, as both can change: 2000×1200 exceeds the room
    // and drops to 1598×935, while 1200×800 fits and stays although the size shrinks.
    EXPECT_EQ(got.minimum, c.fit.minimum);
    EXPECT_EQ(got.position, c.fit.position);
  }
}

// Guards against taking the area's size for its far edge, which gives the same result only when
// the area starts at zero.
TEST(WindowFit, AnAreaAwayFromTheOriginPlacesWithinIt) {
  const WorkArea right{.position = {1600, 0}, .size = {1920, 1080}};
  // Left of the area in x only, so x rises to 1600 and y stays at 100.
  EXPECT_EQ(fit_window({1000, 600}, {}, PhysicalPosition{100, 100}, kFrame, right).position,
            (PhysicalPosition{1600, 100}));
  // The far edges count from the area's own corner: 1600 + 1920 - 1002 = 2518 and 0 + 1080 - 625 =
  // 455.
  EXPECT_EQ(fit_window({1000, 600}, {}, PhysicalPosition{3400, 900}, kFrame, right).position,
            (PhysicalPosition{2518, 455}));
}

// A monitor holds its left and top edge but not its right and bottom one, so 1599 is on the left
// monitor and 1600 on the right, never on both. At 100,1000 a point is just below the left monitor
// and on none, even though the right one reaches down to 1080.
TEST(WindowFit, APositionFindsTheMonitorItIsOn) {
  const std::vector<Monitor> monitors{{.name = "left", .position = {0, 0}, .size = {1600, 1000}},
                                      {.name = "right", .position = {1600, 0}, .size = {1920, 1080}}};
  const struct {
    PhysicalPosition at;
    const char* on;
  } cases[] = {{{0, 0}, "left"},       {{1599, 999}, "left"}, {{1600, 0}, "right"}, {{3519, 1079}, "right"},
               {{100, 1000}, nullptr}, {{-1, 10}, nullptr},   {{3520, 10}, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
    const auto got = monitor_at(monitors, c.at);
    // Both sides turn a missing monitor into the same word, as a null name must not reach the
    // string comparison.
    EXPECT_EQ(got ? got->name : "none", c.on ? c.on : "none");
  }
}

}  // namespace
}  // namespace zorva::shell
