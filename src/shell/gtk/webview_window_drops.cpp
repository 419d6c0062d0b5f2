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
  g_signal_connect(
      target, "enter", G_CALLBACK(+[](GtkDropTarget*, double x, double y, GtkWebviewWindow* self) {
        // X11 says where the pointer is only with the first move after the enter.
        guarded([&] { self->entering_ = Entering{x, y, 0}; });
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
                   G_CALLBACK(+[](GtkDropTarget* target, const GValue* value, double x, double y,
                                  GtkWebviewWindow* self) {
                     guarded([&] {
                       self->tell_enter(value);
                       // The toolkit knows the drag when this process began it.
                       GdkDrop* drop = gtk_drop_target_get_current_drop(target);
                       self->report_drag(DragEvent::Kind::drop, x, y, value, drop && gdk_drop_get_drag(drop));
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

void GtkWebviewWindow::report_drag(DragEvent::Kind kind, double x, double y, const GValue* files, bool from_this_app) {
  if (!events_.dragged) return;
  DragEvent event{.kind = kind, .x = x, .y = y, .from_this_app = from_this_app};
  if (files && G_VALUE_HOLDS(files, GDK_TYPE_FILE_LIST)) {
    for (GSList* item = static_cast<GSList*>(g_value_get_boxed(files)); item; item = item->next) {
      const GLibPtr<char, g_free> path(g_file_get_path(G_FILE(item->data)));
      if (path) event.paths.emplace_back(path.get());  // only files with a local path
    }
  }
  events_.dragged(*this, event);
}

}  // namespace zorva::shell::gtk
