/*
 * Answers where monitors, windows and the pointer are, in physical pixels, from GDK's monitor
 * objects and, on X11, from the server through Xlib. The monitor queries share one conversion from
 * logical to physical units. Position queries and moves first check for an X11 surface or display
 * and otherwise return an error, while the frame widths fall back to zeros. A frame's position is
 * derived from two queries, its content's corner and the widths around it.
 */
#include "shell/gtk/screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

#include "shell/linux/glib_ptr.h"

namespace zorva::shell::gtk {

using namespace linux;  // the GLib layer this backend builds on
namespace {

Monitor to_monitor(GdkMonitor* monitor) {
  // The scale is a whole number: 1920x1080 logical pixels at scale 2 become 3840x2160. Origins are
  // multiplied too, so a monitor at x = 1920 lands at 3840.
  const double scale = gdk_monitor_get_scale_factor(monitor);
  const auto physical = [scale](int logical) { return static_cast<std::int64_t>(logical * scale); };
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  // The work area starts as the whole monitor and keeps that value outside X11, where it is not
  // queried.
  GdkRectangle work = area;
  if (GDK_IS_X11_MONITOR(monitor)) gdk_x11_monitor_get_workarea(monitor, &work);
  const char* connector = gdk_monitor_get_connector(monitor);
  return {.name = connector ? connector : "",
          .position = {physical(area.x), physical(area.y)},
          .size = {physical(area.width), physical(area.height)},
          .scale_factor = scale,
          .work_position = {physical(work.x), physical(work.y)},
          .work_size = {physical(work.width), physical(work.height)}};
}

bool is_x11(GdkSurface* surface) { return surface && GDK_IS_X11_SURFACE(surface); }

}  // namespace

std::vector<Monitor> list_monitors(GdkDisplay* display) {
  std::vector<Monitor> out;
  GListModel* monitors = gdk_display_get_monitors(display);
  for (guint i = 0; i < g_list_model_get_n_items(monitors); ++i) {
    // The list model returns a new reference with each item, which this pointer drops after the
    // pass; the list itself belongs to the display and is not released.
    const GObjectPtr<GdkMonitor> monitor(GDK_MONITOR(g_list_model_get_item(monitors, i)));
    out.push_back(to_monitor(monitor.get()));
  }
  return out;
}

std::optional<Monitor> primary_monitor(GdkDisplay* display) {
  if (GDK_IS_X11_DISPLAY(display)) {
    if (GdkMonitor* primary = gdk_x11_display_get_primary_monitor(display)) return to_monitor(primary);
  }
  // Other display servers name no primary monitor: the first one stands in.
  const std::vector<Monitor> all = list_monitors(display);
  if (all.empty()) return std::nullopt;
  return all.front();
}

std::optional<Monitor> monitor_of(GdkSurface* surface) {
  if (!surface || !gdk_surface_get_mapped(surface)) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_monitor_at_surface(gdk_surface_get_display(surface), surface);
  if (!monitor) return std::nullopt;
  return to_monitor(monitor);
}

Result<PhysicalPosition> content_position(GdkSurface* surface) {
  if (!is_x11(surface)) return fail(kNoPositions);
  Display* x = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  int left = 0, top = 0;
  ::Window child = 0;
  // Translates the window's own (0, 0) into root coordinates. The server counts device pixels, so
  // no scale factor is applied here.
  XTranslateCoordinates(x, gdk_x11_surface_get_xid(surface), DefaultRootWindow(x), 0, 0, &left, &top, &child);
  return PhysicalPosition{left, top};
}

FrameExtents frame_extents(GdkSurface* surface) {
  if (!is_x11(surface)) return {};
  Display* x = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom extents = XInternAtom(x, "_NET_FRAME_EXTENTS", False);
  FrameExtents out;
  // A missing property still returns Success, with format 0 and no items, so format and count
  // decide whether the zeros in `out` are replaced.
  if (XGetWindowProperty(x, gdk_x11_surface_get_xid(surface), extents, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data && format == 32 && count == 4) {
    const auto* values = reinterpret_cast<const long*>(data);  // format 32 arrives as longs
    out = {static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
           static_cast<int>(values[3])};
  }
  // Xlib allocated the buffer, so it is freed even when its format or count was refused above.
  if (data) XFree(data);
  return out;
}

Result<PhysicalPosition> frame_position(GdkSurface* surface) {
  auto content = content_position(surface);
  if (!content) return content;
  const FrameExtents frame = frame_extents(surface);
  // With content at (101, 137), a left border of 1 and a title bar of 37, the frame's corner is
  // (100, 100).
  return PhysicalPosition{content->x - frame.left, content->y - frame.top};
}

Result<void> move_frame(GdkSurface* surface, PhysicalPosition position) {
  if (!is_x11(surface)) return fail(kNoPositions);
  // With the default north-west gravity the window manager puts its frame's
  // outer corner where the client asks its window to go.
  Display* x = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  XMoveWindow(x, gdk_x11_surface_get_xid(surface), static_cast<int>(position.x), static_cast<int>(position.y));
  // Xlib buffers requests; without the flush the move could wait for a later call. Success means
  // it was sent, not that the window has moved.
  XFlush(x);
  return {};
}

Result<PhysicalPosition> pointer_position(GdkDisplay* display) {
  if (!GDK_IS_X11_DISPLAY(display)) return fail(kNoPositions);
  Display* x = gdk_x11_display_get_xdisplay(display);
  ::Window root = 0, child = 0;
  int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
  unsigned int mask = 0;
  // False means the pointer is not on the screen of this root window, and the coordinates then say
  // nothing about it.
  if (!XQueryPointer(x, DefaultRootWindow(x), &root, &child, &root_x, &root_y, &window_x, &window_y, &mask))
    return fail("the pointer is on another screen");
  return PhysicalPosition{root_x, root_y};
}

}  // namespace zorva::shell::gtk
