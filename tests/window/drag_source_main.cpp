// A small drag source for the drop tests: a window titled "drag source" whose
// whole area drags the files and folders named on the command line, as a
// file manager would offer them.
#include <gtk/gtk.h>

#include <vector>

int main(int argc, char** argv) {
  gtk_init();
  std::vector<GFile*> files;
  for (int i = 1; i < argc; ++i) files.push_back(g_file_new_for_path(argv[i]));
  GdkFileList* list = gdk_file_list_new_from_array(files.data(), files.size());

  GtkWidget* window = gtk_window_new();
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
  GtkWidget* area = gtk_label_new("drag me");
  gtk_window_set_child(GTK_WINDOW(window), area);

  GtkDragSource* source = gtk_drag_source_new();
  gtk_drag_source_set_actions(source, GDK_ACTION_COPY);
  GValue value = G_VALUE_INIT;
  g_value_init(&value, GDK_TYPE_FILE_LIST);
  g_value_set_boxed(&value, list);
  GdkContentProvider* content = gdk_content_provider_new_for_value(&value);
  gtk_drag_source_set_content(source, content);
  gtk_widget_add_controller(area, GTK_EVENT_CONTROLLER(source));
  gtk_window_present(GTK_WINDOW(window));

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_signal_connect_swapped(window, "destroy", G_CALLBACK(g_main_loop_quit), loop);
  g_main_loop_run(loop);
  return 0;
}
