#include "shell/gtk/screen.h"
#include "shell/gtk/webview_window.h"

namespace zorva::shell::gtk {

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
// made the window from the remembered ones), and the position is put back
// with the window kept on screen (on_screen.cpp); the zoom goes on the view.
void GtkWebviewWindow::restore(const WindowMemory& memory) {
  restored_ = memory;
  last_place_ = memory.position;
  if (view_) set_zoom(memory.zoom);
}

}  // namespace zorva::shell::gtk
