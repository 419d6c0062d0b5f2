#pragma once
// Fitting a window into a monitor's work area, so that its frame, title bar
// buttons included, is on screen whatever the scale. Platform-free; every
// value in one unit (the caller's pixels).

#include <cstdint>
#include <optional>
#include <vector>

#include "shell/window_state.h"

namespace zorva::shell {

// The decorations' widths around the content.
struct FrameMargins {
  std::int64_t left = 0, right = 0, top = 0, bottom = 0;
  bool operator==(const FrameMargins&) const = default;
};

struct WorkArea {
  PhysicalPosition position;
  PhysicalSize size;
};

struct WindowFit {
  PhysicalSize size;                         // the content's
  PhysicalSize minimum;                      // the content's least: as asked, unless it cannot fit
  std::optional<PhysicalPosition> position;  // the frame's top-left; none when none was asked
  bool operator==(const WindowFit&) const = default;
};

// A content of `size` (at least `minimum`) in a frame of `frame`, its frame's
// top-left at `position`: no larger than the work area and moved onto it.
WindowFit fit_window(PhysicalSize size, PhysicalSize minimum, std::optional<PhysicalPosition> position,
                     FrameMargins frame, const WorkArea& work);

// The monitor `position` is on; none when it is on none of them.
std::optional<Monitor> monitor_at(const std::vector<Monitor>& monitors, PhysicalPosition position);

}  // namespace zorva::shell
