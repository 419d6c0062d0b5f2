/*
 * Maps a role name to a WebKit editing command on the view or to a call on its window, and returns
 * at the first name that fits. A name not listed falls through and does nothing. The roles act on
 * the window passed in, except "quit", which goes through the application's toplevels.
 */
#include "shell/gtk/menu_roles.h"

#include <webkit/webkit.h>

#include "shell/linux/glib_ptr.h"

namespace zorva::shell::gtk {

using namespace linux;  // the GLib layer this backend builds on

void do_role(GtkWebviewWindow& window, const std::string& role) {
  WebKitWebView* view = window.view();
  GtkWindow* toplevel = window.window();
  if (!view || !toplevel) return;
  if (role == "copy") return webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_COPY);
  if (role == "cut") return webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_CUT);
  if (role == "paste") return webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_PASTE);
  if (role == "select_all") return webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_SELECT_ALL);
  if (role == "undo") return webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_UNDO);
  if (role == "redo") return webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_REDO);
  if (role == "present") return gtk_window_present(toplevel);
  if (role == "minimize") return gtk_window_minimize(toplevel);
  if (role == "maximize") return window.toggle_maximize();
  if (role == "fullscreen")
    return gtk_window_is_fullscreen(toplevel) ? gtk_window_unfullscreen(toplevel) : gtk_window_fullscreen(toplevel);
  if (role == "close_window") return gtk_window_close(toplevel);
  if (role == "quit") {
    // Every window is asked to close, the page's leave question included.
    GListModel* toplevels = gtk_window_get_toplevels();
    // Counts down because a window that closes leaves this list: going up, the one after it would
    // slide into its index and be skipped. With three windows the indexes are 2, 1, 0.
    for (guint i = g_list_model_get_n_items(toplevels); i > 0; --i) {
      // The list hands out a reference of its own, which keeps the window alive through its close.
      const GObjectPtr<GtkWindow> each(GTK_WINDOW(g_list_model_get_item(toplevels, i - 1)));
      gtk_window_close(each.get());
    }
    return;
  }
  if (role == "about") return gtk_show_about_dialog(toplevel, "program-name", gtk_window_get_title(toplevel), nullptr);
}

}  // namespace zorva::shell::gtk
