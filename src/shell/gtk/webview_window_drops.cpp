#include "shell/gtk/webview_window.h"
#include "shell/linux/glib_ptr.h"

#include <utility>

namespace zorva::shell::gtk {

using namespace linux;  // the GLib layer this backend builds on

// Files dragged from elsewhere are the shell's to take, before the engine
// (which would navigate to a dropped file): the page hears of them as events.
// The toolkit reads the dragged paths as the drag enters (preload), and
// the pointer's place comes with the first move: the enter is told once it
// has both, or without the paths after a few moves, at a leave or at the
// drop, whichever comes first. Moves until then only move its position.
void GtkWebviewWindow::take_file_drops() {
  GtkDropTarget* target = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
  gtk_drop_target_set_preload(target, TRUE);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(target), GTK_PHASE_CAPTURE);
  // A drag of the app's own (a link or an image dragged within a page, files
  // the page drags out) is the engine's, as in a browser: what it carries
  // the page chose, not the user, so it admits nothing to the scope.
  g_signal_connect(target, "accept", G_CALLBACK(+[](GtkDropTarget* target, GdkDrop* drop, gpointer) -> gboolean {
                     if (gdk_drop_get_drag(drop)) return FALSE;
                     return (gdk_drop_get_actions(drop) & gtk_drop_target_get_actions(target)) != 0 &&
                            gdk_content_formats_match_gtype(gtk_drop_target_get_formats(target),
                                                            gdk_drop_get_formats(drop)) != G_TYPE_INVALID;
                   }),
                   nullptr);
  g_signal_connect(target, "enter", G_CALLBACK(+[](GtkDropTarget*, double x, double y, GtkWebviewWindow* self) {
                     // X11 says where the pointer is only with the first move after the enter.
                     guarded([&] {
                       self->entering_ = Entering{x, y, 0};
                       // At once: the engine sees the same drag, and the page must know before it tells of it.
                       if (self->events_.drag_began) self->events_.drag_began(*self);
                     });
                     return GDK_ACTION_COPY;
                   }),
                   this);
  g_signal_connect(target, "notify::value", G_CALLBACK(+[](GtkDropTarget* target, GParamSpec*, GtkWebviewWindow* self) {
                     guarded([&] {
                       const GValue* files = gtk_drop_target_get_value(target);
                       if (files && self->entering_ && self->entering_->moves > 0) self->tell_enter(files);
                     });
                   }),
                   this);
  g_signal_connect(target, "motion", G_CALLBACK(+[](GtkDropTarget* target, double x, double y, GtkWebviewWindow* self) {
                     guarded([&] {
                       if (self->entering_) {
                         self->entering_->x = x, self->entering_->y = y;
                         ++self->entering_->moves;
                         const GValue* files = gtk_drop_target_get_value(target);
                         if (!files && self->entering_->moves < kMovesBeforeEnter) return;
                         self->tell_enter(files);
                       }
                       self->report_drag(DragEvent::Kind::over, x, y, nullptr);
                     });
                     return GDK_ACTION_COPY;
                   }),
                   this);
  g_signal_connect(target, "leave", G_CALLBACK(+[](GtkDropTarget* target, GtkWebviewWindow* self) {
                     guarded([&] {
                       self->tell_enter(gtk_drop_target_get_value(target));
                       self->report_drag(DragEvent::Kind::leave, 0, 0, nullptr);
                     });
                   }),
                   this);
  g_signal_connect(target, "drop",
                   G_CALLBACK(+[](GtkDropTarget*, const GValue* value, double x, double y, GtkWebviewWindow* self) {
                     guarded([&] {
                       self->tell_enter(value);
                       self->report_drag(DragEvent::Kind::drop, x, y, value);
                     });
                     return TRUE;
                   }),
                   this);
  gtk_widget_add_controller(GTK_WIDGET(view_), GTK_EVENT_CONTROLLER(target));
}

// The enter that is being held, once, with `files` when the toolkit has them.
void GtkWebviewWindow::tell_enter(const GValue* files) {
  if (!entering_) return;
  const Entering entering = *std::exchange(entering_, std::nullopt);
  report_drag(DragEvent::Kind::enter, entering.x, entering.y, files);
}

void GtkWebviewWindow::report_drag(DragEvent::Kind kind, double x, double y, const GValue* files) {
  if (!events_.dragged) return;
  // The toolkit's place is in the view's pixels; a zoomed page's CSS pixels are larger.
  const double zoom = view_ ? webkit_web_view_get_zoom_level(view_) : 1;
  DragEvent event{.kind = kind, .x = zoom > 0 ? x / zoom : x, .y = zoom > 0 ? y / zoom : y};
  if (files && G_VALUE_HOLDS(files, GDK_TYPE_FILE_LIST)) {
    for (GSList* item = static_cast<GSList*>(g_value_get_boxed(files)); item; item = item->next) {
      const GLibPtr<char, g_free> path(g_file_get_path(G_FILE(item->data)));
      if (path) event.paths.emplace_back(path.get());  // only files with a local path
    }
  }
  events_.dragged(*this, event);
}

}  // namespace zorva::shell::gtk
