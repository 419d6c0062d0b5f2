/*
 * Shrinks and shifts a window so that its frame fits the work area as far as it can, working out
 * each axis separately, and finds the monitor under a point.
 */
#include "shell/window_fit.h"

#include <algorithm>

namespace zorva::shell {
namespace {

struct Side {
  std::int64_t length, least, at;
};

// One axis: the room the frame leaves decides the length, and the frame's
// far edge then decides how far along it may start.
Side fit_side(std::int64_t length, std::int64_t least, std::int64_t at, std::int64_t before, std::int64_t after,
              std::int64_t start, std::int64_t room) {
  const std::int64_t inside = std::max<std::int64_t>(1, room - before - after);
  // The minimum gives way first; otherwise the max below would push the content past the room
  // again.
  least = std::min(least, inside);
  length = std::max(least, std::min(length, inside));
  // With length 800 at 500, margins of 10 and room 600 from 0, the length becomes 580 and the
  // start 0. The outer max keeps clamp's bounds in order when the frame exceeds the room.
  const std::int64_t last = std::max(start, start + room - (before + length + after));
  return {length, least, std::clamp(at, start, last)};
}

}  // namespace

WindowFit fit_window(PhysicalSize size, PhysicalSize minimum, std::optional<PhysicalPosition> position,
                     FrameMargins frame, const WorkArea& work) {
  const PhysicalPosition at = position.value_or(work.position);
  const Side x = fit_side(size.width, minimum.width, at.x, frame.left, frame.right, work.position.x, work.size.width);
  const Side y =
      fit_side(size.height, minimum.height, at.y, frame.top, frame.bottom, work.position.y, work.size.height);
  WindowFit fit{.size = {x.length, y.length}, .minimum = {x.least, y.least}};
  if (position) fit.position = PhysicalPosition{x.at, y.at};
  return fit;
}

std::optional<Monitor> monitor_at(const std::vector<Monitor>& monitors, PhysicalPosition position) {
  for (const Monitor& monitor : monitors) {
    // Far edges are exclusive, so a point where two monitors meet is on one only.
    if (position.x >= monitor.position.x && position.x < monitor.position.x + monitor.size.width &&
        position.y >= monitor.position.y && position.y < monitor.position.y + monitor.size.height)
      return monitor;
  }
  return std::nullopt;
}

}  // namespace zorva::shell
