// A small drop site for the tests of drags out of the app: a window titled
// "drop target" that takes files and prints each on a line of its standard
// output as it gets them. How it takes them is its one argument:
// - "copy": a file list, copied, as a file manager takes it;
// - "move": a file list, moved only;
// - "uri-list": the text/uri-list itself, as a program that knows no file
//   lists reads it (it prints the URIs).
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void print_line(const char* text) {
  std::printf("%s\n", text);
  std::fflush(stdout);
}

gboolean on_files(GtkDropTarget*, const GValue* value, double, double, gpointer) {
  for (GSList* item = static_cast<GSList*>(g_value_get_boxed(value)); item; item = item->next) {
    char* path = g_file_get_path(G_FILE(item->data));
    print_line(path ? path : "(no path)");
    g_free(path);
  }
  return TRUE;
}

void on_uri_list_read(GObject* out, GAsyncResult* result, gpointer data) {
  auto* drop = static_cast<GdkDrop*>(data);
  if (g_output_stream_splice_finish(G_OUTPUT_STREAM(out), result, nullptr) < 0) {
    gdk_drop_finish(drop, static_cast<GdkDragAction>(0));
  } else {
    const auto* bytes = static_cast<const char*>(g_memory_output_stream_get_data(G_MEMORY_OUTPUT_STREAM(out)));
    const std::string text(bytes, g_memory_output_stream_get_data_size(G_MEMORY_OUTPUT_STREAM(out)));
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
      print_line(text.substr(start, end - start).c_str());
    gdk_drop_finish(drop, GDK_ACTION_COPY);
  }
  g_object_unref(out);
  g_object_unref(drop);
}

void on_uri_list_opened(GObject* source, GAsyncResult* result, gpointer) {
  auto* drop = GDK_DROP(source);
  GInputStream* in = gdk_drop_read_finish(drop, result, nullptr, nullptr);
  if (!in) return gdk_drop_finish(drop, static_cast<GdkDragAction>(0));
  GOutputStream* out = g_memory_output_stream_new_resizable();
  g_output_stream_splice_async(
      out, in,
      static_cast<GOutputStreamSpliceFlags>(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE | G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
      G_PRIORITY_DEFAULT, nullptr, on_uri_list_read, g_object_ref(drop));
  g_object_unref(in);
}

gboolean on_uri_list(GtkDropTargetAsync*, GdkDrop* drop, double, double, gpointer) {
  static const char* kTypes[] = {"text/uri-list", nullptr};
  gdk_drop_read_async(drop, kTypes, G_PRIORITY_DEFAULT, nullptr, on_uri_list_opened, nullptr);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init();
  const char* mode = argc > 1 ? argv[1] : "copy";
  GtkWidget* window = gtk_window_new();
  gtk_window_set_title(GTK_WINDOW(window), "drop target");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
  GtkWidget* area = gtk_label_new("drop here");
  gtk_window_set_child(GTK_WINDOW(window), area);

  if (std::strcmp(mode, "uri-list") == 0) {
    static const char* kTypes[] = {"text/uri-list"};
    GdkContentFormats* formats = gdk_content_formats_new(kTypes, 1);
    GtkDropTargetAsync* target = gtk_drop_target_async_new(formats, GDK_ACTION_COPY);
    g_signal_connect(target, "drop", G_CALLBACK(on_uri_list), nullptr);
    gtk_widget_add_controller(area, GTK_EVENT_CONTROLLER(target));
  } else {
    const GdkDragAction action = std::strcmp(mode, "move") == 0 ? GDK_ACTION_MOVE : GDK_ACTION_COPY;
    GtkDropTarget* target = gtk_drop_target_new(GDK_TYPE_FILE_LIST, action);
    g_signal_connect(target, "drop", G_CALLBACK(on_files), nullptr);
    gtk_widget_add_controller(area, GTK_EVENT_CONTROLLER(target));
  }
  gtk_window_present(GTK_WINDOW(window));

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_signal_connect_swapped(window, "destroy", G_CALLBACK(g_main_loop_quit), loop);
  g_main_loop_run(loop);
  return 0;
}
