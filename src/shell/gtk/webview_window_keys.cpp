#include "shell/gtk/webview_window.h"
#include "shell/linux/glib_ptr.h"
#include "shell/window_keys.h"

namespace zorva::shell::gtk {

using namespace linux;  // the GLib layer this backend builds on
namespace {

KeyPress key_press(guint key, GdkModifierType state) {
  const char* name = gdk_keyval_name(key);
  return {.name = name ? name : "",
          .control = (state & GDK_CONTROL_MASK) != 0,
          .shift = (state & GDK_SHIFT_MASK) != 0,
          .alt = (state & GDK_ALT_MASK) != 0,
          .super = (state & GDK_SUPER_MASK) != 0};
}

}  // namespace

void GtkWebviewWindow::take_window_keys() {
  // The window's own keys, before the page and before the toolkit's
  // inspector, so no page can take them away. Ctrl+Shift+I opens and closes
  // the web inspector where it is enabled, as in browsers. Alt+Home (and a
  // keyboard's Home Page key) goes back to the workspace's start address,
  // the one way home from a page that replaced itself with another site and
  // left no history to go back through. F5 and Ctrl+R reload whatever the
  // window shows, a page that hangs or failed to load included.
  GtkEventController* window_keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(window_keys, GTK_PHASE_CAPTURE);
  g_signal_connect(window_keys, "key-pressed",
                   G_CALLBACK(+[](GtkEventControllerKey*, guint key, guint, GdkModifierType state,
                                  GtkWebviewWindow* self) -> gboolean {
                     if (!self->view_) return FALSE;
                     const GdkModifierType mods =
                         GdkModifierType(state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_ALT_MASK | GDK_SUPER_MASK));
                     if ((key == GDK_KEY_Home && mods == GDK_ALT_MASK) || key == GDK_KEY_HomePage) {
                       webkit_web_view_load_uri(self->view_, self->home_address_.c_str());
                       return TRUE;
                     }
                     if (window_first_key(key_press(key, state)) == WindowKey::reload) {
                       webkit_web_view_reload(self->view_);
                       return TRUE;
                     }
                     if ((key != GDK_KEY_I && key != GDK_KEY_i) || mods != (GDK_CONTROL_MASK | GDK_SHIFT_MASK))
                       return FALSE;
                     return static_cast<gboolean>(self->toggle_devtools().has_value());
                   }),
                   this);
  gtk_widget_add_controller(GTK_WIDGET(window_), window_keys);
  // The keys of every web window (zoom, find, fullscreen) listen as keys
  // bubble up, like the menus' accelerators: the page sees them first and
  // keeps one it handles itself.
  GtkEventController* page_keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(page_keys, GTK_PHASE_BUBBLE);
  g_signal_connect(page_keys, "key-pressed",
                   G_CALLBACK(+[](GtkEventControllerKey*, guint key, guint, GdkModifierType state,
                                  GtkWebviewWindow* self) -> gboolean {
                     const WindowKey action = page_first_key(key_press(key, state));
                     if (action == WindowKey::none || !self->view_) return FALSE;
                     guarded([&] { self->act(action); });
                     return TRUE;
                   }),
                   this);
  gtk_widget_add_controller(GTK_WIDGET(window_), page_keys);
  // Ctrl with the wheel zooms, as in browsers.
  GtkEventController* wheel = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_VERTICAL);
  gtk_event_controller_set_propagation_phase(wheel, GTK_PHASE_CAPTURE);
  g_signal_connect(wheel, "scroll",
                   G_CALLBACK(+[](GtkEventControllerScroll* wheel, double, double dy, GtkWebviewWindow* self) -> gboolean {
                     const GdkModifierType state =
                         gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(wheel));
                     if (!(state & GDK_CONTROL_MASK) || dy == 0 || !self->view_) return FALSE;
                     guarded([&] { self->act(dy < 0 ? WindowKey::zoom_in : WindowKey::zoom_out); });
                     return TRUE;
                   }),
                   this);
  gtk_widget_add_controller(GTK_WIDGET(view_), wheel);
}

void GtkWebviewWindow::act(WindowKey key) {
  switch (key) {
    case WindowKey::zoom_in:
    case WindowKey::zoom_out:
      return zoom_to(zoom_step(zoom_, key == WindowKey::zoom_in ? 1 : -1));
    case WindowKey::zoom_reset:
      return zoom_to(1.0);
    case WindowKey::find:
      return find_bar_->open();
    case WindowKey::find_next:
    case WindowKey::find_previous:
      return find_bar_->step(key == WindowKey::find_previous);
    case WindowKey::fullscreen:
      if (gtk_window_is_fullscreen(window_))
        gtk_window_unfullscreen(window_);
      else
        gtk_window_fullscreen(window_);
      return;
    case WindowKey::reload:
      return webkit_web_view_reload(view_);
    case WindowKey::none:
      return;
  }
}

void GtkWebviewWindow::set_zoom(double level) {
  zoom_ = level;
  webkit_web_view_set_zoom_level(view_, level);
}

// The user's own zoom shows its level for a moment; a restored one does not.
void GtkWebviewWindow::zoom_to(double level) {
  set_zoom(level);
  if (zoom_badge_) zoom_badge_->show(level);
}

}  // namespace zorva::shell::gtk
