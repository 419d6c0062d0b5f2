#include "shell/gtk/on_screen.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "shell/gtk/screen.h"
#include "shell/linux/glib_ptr.h"
#include "shell/window_fit.h"
#include "shell/window_memory.h"

namespace zorva::shell::gtk {
namespace {

// The monitor a remembered position is on, else the nearest one (as the
// position is moved onto it); without a position, the primary one.
std::optional<Monitor> opening_monitor(GdkDisplay* display, std::optional<PhysicalPosition> at) {
  const std::vector<Monitor> monitors = list_monitors(display);
  if (at) {
    if (auto placed = place_on_monitors(*at, {1, 1}, monitors))
      if (auto on = monitor_at(monitors, *placed)) return on;
  }
  return primary_monitor(display);
}

WorkArea work_area(const Monitor& monitor) { return {monitor.work_position, monitor.work_size}; }

struct Pending {
  GtkWebviewWindow* window;
  std::optional<PhysicalPosition> remembered;
};

// The least the whole window can be, in logical pixels: the view's minimum
// and whatever the window holds besides it (a menu bar, the find bar).
PhysicalSize least_size(GtkWindow* window) {
  int width = 0, height = 0;
  gtk_widget_measure(GTK_WIDGET(window), GTK_ORIENTATION_HORIZONTAL, -1, &width, nullptr, nullptr, nullptr);
  gtk_widget_measure(GTK_WIDGET(window), GTK_ORIENTATION_VERTICAL, -1, &height, nullptr, nullptr, nullptr);
  return {width, height};
}

void fit_shown(GtkWebviewWindow& shown, std::optional<PhysicalPosition> remembered) {
  GtkWindow* window = shown.window();
  GtkWidget* view = GTK_WIDGET(shown.view());
  GdkSurface* surface = window ? gtk_native_get_surface(GTK_NATIVE(window)) : nullptr;
  if (!surface || !view || gtk_window_is_maximized(window) || gtk_window_is_fullscreen(window)) return;
  // Where the window manager put it, when nothing was remembered.
  std::optional<PhysicalPosition> at = remembered;
  if (!at) {
    if (auto placed = frame_position(surface)) at = *placed;
  }
  std::optional<Monitor> monitor =
      remembered ? opening_monitor(gdk_surface_get_display(surface), remembered) : monitor_of(surface);
  if (!monitor) monitor = primary_monitor(gdk_surface_get_display(surface));
  if (!monitor) return;
  // The toolkit's sizes are logical; the server's places and frames are not.
  const int scale = gdk_surface_get_scale_factor(surface);
  int width = 0, height = 0;
  gtk_window_get_default_size(window, &width, &height);
  const PhysicalSize size{std::int64_t{width} * scale, std::int64_t{height} * scale};
  const PhysicalSize logical_least = least_size(window);
  const PhysicalSize least{logical_least.width * scale, logical_least.height * scale};
  const FrameExtents frame = frame_extents(surface);
  const WindowFit fit =
      fit_window(size, least, at, {frame.left, frame.right, frame.top, frame.bottom}, work_area(*monitor));
  // The minimum is the view's: it gives up what the whole window is over.
  if (fit.minimum != least) {
    const auto over = [scale](std::int64_t wanted, std::int64_t got) {
      return static_cast<int>((wanted - got + scale - 1) / scale);
    };
    int request_width = -1, request_height = -1;
    gtk_widget_get_size_request(view, &request_width, &request_height);
    if (request_width > 0) request_width = std::max(0, request_width - over(least.width, fit.minimum.width));
    if (request_height > 0) request_height = std::max(0, request_height - over(least.height, fit.minimum.height));
    gtk_widget_set_size_request(view, request_width, request_height);
  }
  if (fit.size != size)
    gtk_window_set_default_size(window, static_cast<int>(fit.size.width / scale),
                                static_cast<int>(fit.size.height / scale));
  if (fit.position && (remembered || fit.position != at)) (void)move_frame(surface, *fit.position);
}

struct Watched {
  GtkWebviewWindow* window;
  PhysicalSize least;  // logical, as last fitted
};

// What the window holds besides the view can grow once it is fitted (a
// menu bar the page sets on load), and the window grows with it, off the
// work area: fitted again, where it stands, whenever its minimum changes.
void when_laid_out(GdkSurface*, int, int, Watched* watched) {
  linux::guarded([watched] {
    GtkWindow* window = watched->window->window();
    if (!window) return;
    const PhysicalSize least = least_size(window);
    if (least == watched->least) return;
    fit_shown(*watched->window, std::nullopt);
    watched->least = least_size(window);
  });
}

void fit_and_watch(GdkSurface* surface, GtkWebviewWindow& window, std::optional<PhysicalPosition> remembered) {
  fit_shown(window, remembered);
  g_signal_connect_data(
      surface, "layout", G_CALLBACK(when_laid_out), new Watched{&window, least_size(window.window())},
      +[](gpointer watched, GClosure*) { delete static_cast<Watched*>(watched); }, G_CONNECT_AFTER);
}

// The frame's widths are the window manager's to tell, which it has done by
// the time the server reports the window mapped.
void when_mapped(GdkSurface* surface, GParamSpec*, Pending* pending) {
  if (!gdk_surface_get_mapped(surface)) return;
  const Pending once = *pending;
  g_signal_handlers_disconnect_by_func(surface, reinterpret_cast<gpointer>(when_mapped), pending);  // frees it
  linux::guarded([&] { fit_and_watch(surface, *once.window, once.remembered); });
}

// A window the toolkit already counts as mapped (X11 does as it is shown) is
// fitted at its first layout, before its first frame: right after it is
// shown, the server is still taking the window's first requests, and the
// round trips of a fit wait for them all (5 to 7 ms of the main thread while
// the page starts loading, against well under one at the first layout).
void when_first_laid_out(GdkSurface* surface, int, int, Pending* pending) {
  const Pending once = *pending;
  g_signal_handlers_disconnect_by_func(surface, reinterpret_cast<gpointer>(when_first_laid_out), pending);  // frees it
  linux::guarded([&] { fit_and_watch(surface, *once.window, once.remembered); });
}

}  // namespace

WindowConfig fitted_to_screen(WindowConfig config, std::optional<PhysicalPosition> remembered) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || config.maximized || config.fullscreen) return config;
  const std::optional<Monitor> monitor = opening_monitor(display, remembered);
  if (!monitor || monitor->scale_factor <= 0) return config;
  // The frame is not known yet: the content alone is fitted here.
  const double scale = monitor->scale_factor;
  const auto physical = [scale](double logical) { return static_cast<std::int64_t>(logical * scale); };
  const auto logical = [scale](std::int64_t physical) { return std::floor(static_cast<double>(physical) / scale); };
  const PhysicalSize size{physical(config.width), physical(config.height)};
  const PhysicalSize least{physical(config.min_width.value_or(0)), physical(config.min_height.value_or(0))};
  const WindowFit fit = fit_window(size, least, std::nullopt, {}, work_area(*monitor));
  if (fit.size.width != size.width) config.width = logical(fit.size.width);
  if (fit.size.height != size.height) config.height = logical(fit.size.height);
  if (fit.minimum.width != least.width) config.min_width = logical(fit.minimum.width);
  if (fit.minimum.height != least.height) config.min_height = logical(fit.minimum.height);
  return config;
}

void keep_on_screen(GtkWebviewWindow& window, std::optional<PhysicalPosition> remembered) {
  GtkWindow* shown = window.window();
  GdkSurface* surface = shown ? gtk_native_get_surface(GTK_NATIVE(shown)) : nullptr;
  if (!surface) return;  // never shown: nothing to keep on screen
  const bool mapped = gdk_surface_get_mapped(surface);
  g_signal_connect_data(
      surface, mapped ? "layout" : "notify::mapped", mapped ? G_CALLBACK(when_first_laid_out) : G_CALLBACK(when_mapped),
      new Pending{&window, remembered}, +[](gpointer pending, GClosure*) { delete static_cast<Pending*>(pending); },
      GConnectFlags{});
}

}  // namespace zorva::shell::gtk
