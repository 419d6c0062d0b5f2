#include "shell/gtk/screen.h"
#include "shell/gtk/webview_window.h"
#include "shell/linux/glib_ptr.h"

namespace zorva::shell::gtk {

using namespace linux;  // the GLib layer this backend builds on

// What the window would come back as: the size it has when neither maximised
// nor fullscreen (GTK keeps that as the default size), and where its frame
// stands; while maximised or fullscreen, where it stood before.
WindowMemory GtkWebviewWindow::remembered() const {
  WindowMemory memory = restored_;
  if (!window_ || !view_) return memory;
  int width = 0, height = 0;
  gtk_window_get_default_size(window_, &width, &height);
  if (width > 0 && height > 0) memory.width = width, memory.height = height;
  memory.maximized = gtk_window_is_maximized(window_);
  memory.fullscreen = gtk_window_is_fullscreen(window_);
  memory.position = last_place_;
  memory.zoom = zoom_;
  return memory;
}

// Where the frame stands while it is shown; a window being destroyed has
// already left the screen, so this is noted when it is asked to close.
void GtkWebviewWindow::note_place() {
  if (!window_ || gtk_window_is_maximized(window_) || gtk_window_is_fullscreen(window_)) return;
  if (auto position = frame_position(surface())) last_place_ = *position;
}

// Size, maximised and fullscreen are the configuration's by now (the app
// made the window from the remembered ones); the zoom goes on the view, and
// the position, moved onto the monitors present, once the window is shown.
void GtkWebviewWindow::restore(const WindowMemory& memory) {
  restored_ = memory;
  last_place_ = memory.position;
  if (!view_) return;
  set_zoom(memory.zoom);
  if (!memory.position) return;
  g_signal_connect(window_, "map", G_CALLBACK(+[](GtkWidget*, GtkWebviewWindow* self) {
                     guarded([self] { self->place_as_remembered(); });
                   }),
                   this);
  if (gtk_widget_get_mapped(GTK_WIDGET(window_))) place_as_remembered();
}

void GtkWebviewWindow::place_as_remembered() {
  GdkSurface* shown = surface();
  if (!shown || !restored_.position || restored_.maximized || restored_.fullscreen) return;
  const PhysicalSize size = physical(static_cast<int>(restored_.width), static_cast<int>(restored_.height));
  if (auto place = place_on_monitors(*restored_.position, size, list_monitors(gdk_surface_get_display(shown))))
    (void)move_frame(shown, *place);
}

}  // namespace zorva::shell::gtk
