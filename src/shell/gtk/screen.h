#pragma once
// Monitors, desktop positions and the pointer. GTK 4 reports monitors in
// logical pixels and keeps positions to itself; on X11 the server knows them,
// on Wayland no client can (those queries fail there).

#include <gtk/gtk.h>

#include <optional>
#include <vector>

#include "common/error.h"
#include "shell/window_state.h"

namespace zorva::shell::gtk {

std::vector<Monitor> list_monitors(GdkDisplay* display);
std::optional<Monitor> primary_monitor(GdkDisplay* display);
// The monitor showing most of `surface`; none before it is mapped.
std::optional<Monitor> monitor_of(GdkSurface* surface);

// The top-left corner of `surface`'s content, and of its frame (the window
// manager's decorations around it), in desktop coordinates.
Result<PhysicalPosition> content_position(GdkSurface* surface);
Result<PhysicalPosition> frame_position(GdkSurface* surface);
// The frame's widths around the content: left, right, top, bottom (zeros
// without server-side decorations or outside X11).
struct FrameExtents {
  int left = 0, right = 0, top = 0, bottom = 0;
};
FrameExtents frame_extents(GdkSurface* surface);
// Asks the window manager to put the frame's top-left corner at `position`
// (X11 only: elsewhere the compositor places windows, and this fails).
Result<void> move_frame(GdkSurface* surface, PhysicalPosition position);

Result<PhysicalPosition> pointer_position(GdkDisplay* display);

}  // namespace zorva::shell::gtk
