/*
 * Answers queries about a GTK window and its web view in physical pixels, and carries out two
 * toggles. GTK gives sizes and points in logical units, so they are multiplied by the widget scale
 * factor here, while frame extents, screen positions and the monitor come from helpers that take
 * the window's GdkSurface. Every query reads GTK afresh, so an answer holds only for the moment of
 * the call.
 */
#include "shell/gtk/screen.h"
#include "shell/gtk/webview_window.h"

namespace zorva::shell::gtk {

// Window state, for the window and webview services. A window that is gone
// reports empty values; the services only ask about windows that exist.

GdkSurface* GtkWebviewWindow::surface() const {
  // GTK has no surface for a window that is not realized yet, so callers must expect null even
  // from a window that exists.
  return window_ ? gtk_native_get_surface(GTK_NATIVE(window_)) : nullptr;
}

double GtkWebviewWindow::scale_factor() const { return window_ ? gtk_widget_get_scale_factor(GTK_WIDGET(window_)) : 1; }

PhysicalSize GtkWebviewWindow::physical(int width, int height) const {
  const double scale = scale_factor();
  // The casts cut toward zero. With a scale of 2, 800 x 600 becomes 1600 x 1200.
  return {static_cast<std::int64_t>(width * scale), static_cast<std::int64_t>(height * scale)};
}

std::string GtkWebviewWindow::title() const {
  const char* title = window_ ? gtk_window_get_title(window_) : nullptr;
  return title ? title : "";
}

PhysicalSize GtkWebviewWindow::inner_size() const {
  if (!window_) return {};
  return physical(gtk_widget_get_width(GTK_WIDGET(window_)), gtk_widget_get_height(GTK_WIDGET(window_)));
}

PhysicalSize GtkWebviewWindow::outer_size() const {
  const PhysicalSize inner = inner_size();
  const FrameExtents frame = frame_extents(surface());
  // The extents are added after scaling, so they have to be physical pixels already: 1600 wide
  // with 2 on each side gives 1604.
  return {inner.width + frame.left + frame.right, inner.height + frame.top + frame.bottom};
}

Result<PhysicalPosition> GtkWebviewWindow::inner_position() const { return content_position(surface()); }

Result<PhysicalPosition> GtkWebviewWindow::outer_position() const { return frame_position(surface()); }

WindowFlags GtkWebviewWindow::flags() const {
  if (!window_) return {};
  GdkSurface* native = surface();
  // GtkWindow has no query for this state, so it is read from the toplevel surface; without a
  // surface the window counts as not minimized.
  const bool minimized = native && GDK_IS_TOPLEVEL(native) &&
                         (gdk_toplevel_get_state(GDK_TOPLEVEL(native)) & GDK_TOPLEVEL_STATE_MINIMIZED);
  return {.focused = static_cast<bool>(gtk_window_is_active(window_)),
          .visible = static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(window_))),
          .maximized = static_cast<bool>(gtk_window_is_maximized(window_)),
          .minimized = minimized,
          .fullscreen = static_cast<bool>(gtk_window_is_fullscreen(window_))};
}

std::optional<Monitor> GtkWebviewWindow::current_monitor() const { return monitor_of(surface()); }

void GtkWebviewWindow::toggle_maximize() {
  if (!window_) return;
  if (gtk_window_is_maximized(window_)) {
    gtk_window_unmaximize(window_);
  } else {
    gtk_window_maximize(window_);
  }
}

PhysicalPosition GtkWebviewWindow::webview_position() const {
  if (!window_ || !view_) return {};
  const graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0);
  graphene_point_t at;
  // Gives the view's top left corner in the window's coordinates. It fails when the two widgets
  // share no ancestor.
  if (!gtk_widget_compute_point(GTK_WIDGET(view_), GTK_WIDGET(window_), &origin, &at)) return {};
  const double scale = scale_factor();
  return {static_cast<std::int64_t>(at.x * scale), static_cast<std::int64_t>(at.y * scale)};
}

PhysicalSize GtkWebviewWindow::webview_size() const {
  if (!view_) return {};
  return physical(gtk_widget_get_width(GTK_WIDGET(view_)), gtk_widget_get_height(GTK_WIDGET(view_)));
}

Result<void> GtkWebviewWindow::toggle_devtools() {
  if (!view_) return fail("the window is closed");
  // Checked before the flag is touched, so a refused call leaves devtools_open_ as it was.
  if (!webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(view_))) return fail(kNoDevtools);
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
  if (devtools_open_) {
    webkit_web_inspector_close(inspector);
  } else {
    webkit_web_inspector_show(inspector);
  }
  devtools_open_ = !devtools_open_;
  return {};
}

}  // namespace zorva::shell::gtk
