/*
 * Copies site data from earlier folders to their present ones on a worker thread, while the
 * calling thread keeps turning the default main context until the worker reports that it has
 * ended. The two threads share the list of failures and an atomic flag. A one-shot timer on the
 * calling thread opens the notice window if the copy is still going when it fires. The
 * engine-folder function only builds the pairs of paths and hands them on.
 */
#include "shell/gtk/carry_over.h"

#include <gtk/gtk.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "shell/site_data.h"

namespace zorva::shell::gtk {
namespace {

// How long a copy may take before the window that says so appears: a clean
// start shows nothing of it.
constexpr guint kQuietMs = 300;

// Lives on the waiting function's stack and is lent to the timer callback by address, so that
// function must not return while the timer can still fire.
struct Progress {
  std::atomic<bool> done{false};
  GtkWidget* note = nullptr;
  std::string title;
};

}  // namespace

void carry_over_showing_progress(const std::vector<std::pair<std::string, std::string>>& earlier_to_now,
                                 const std::string& title) {
  bool any = false;
  for (const auto& [earlier, now] : earlier_to_now) any = any || site_data_to_carry_over(earlier, now);
  // With nothing to carry over, neither the thread nor the timer is started.
  if (!any) return;
  Progress progress{.title = title};
  std::vector<std::string> failures;
  std::thread copier([&] {
    for (const auto& [earlier, now] : earlier_to_now)
      if (std::string failed = carry_over_site_data(earlier, now); !failed.empty()) failures.push_back(failed);
    // Set before the wakeup: the main loop may be blocked waiting for an event, and must find the
    // flag true when it wakes.
    progress.done = true;
    g_main_context_wakeup(nullptr);
  });
  const guint timer = g_timeout_add_once(
      kQuietMs,
      +[](gpointer data) {
        auto& progress = *static_cast<Progress*>(data);
        if (progress.done) return;
        GtkWidget* window = gtk_window_new();
        gtk_window_set_title(GTK_WINDOW(window), progress.title.c_str());
        gtk_window_set_deletable(GTK_WINDOW(window), FALSE);
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
        gtk_widget_set_margin_top(box, 24);
        gtk_widget_set_margin_bottom(box, 24);
        gtk_widget_set_margin_start(box, 24);
        gtk_widget_set_margin_end(box, 24);
        GtkWidget* spinner = gtk_spinner_new();
        gtk_spinner_start(GTK_SPINNER(spinner));
        gtk_box_append(GTK_BOX(box), spinner);
        gtk_box_append(GTK_BOX(box), gtk_label_new("Bringing over the workspace's data from an earlier version…"));
        gtk_window_set_child(GTK_WINDOW(window), box);
        gtk_window_present(GTK_WINDOW(window));
        progress.note = window;
      },
      &progress);
  while (!progress.done) g_main_context_iteration(nullptr, TRUE);
  // The join also makes the failures readable here without a lock, since the copier has stopped
  // writing them.
  copier.join();
  if (progress.note) {
    gtk_window_destroy(GTK_WINDOW(progress.note));
  } else {
    g_source_remove(timer);
  }
  for (const std::string& failed : failures) std::fprintf(stderr, "%s\n", failed.c_str());
}

void carry_over_engine_folders(const std::string& program_name, const std::string& title) {
  const std::string data = g_get_user_data_dir(), cache = g_get_user_cache_dir();
  carry_over_showing_progress({{data + "/webkitgtk", data + "/" + program_name},
                               {cache + "/webkitgtk/CacheStorage", cache + "/" + program_name + "/CacheStorage"}},
                              title);
}

}  // namespace zorva::shell::gtk
