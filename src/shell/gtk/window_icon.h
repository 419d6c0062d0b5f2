#pragma once
// The application icon on every toplevel window. GTK 4 takes window icons
// only by theme name, so the icon goes on the window's surface as textures.

#include <gtk/gtk.h>

#include <functional>
#include <future>
#include <vector>

#include "shell/context.h"
#include "shell/linux/glib_ptr.h"

namespace zorva::shell::gtk {

class WindowIcon {
 public:
  // Draws the icon and scales it on a thread of its own: the windows are
  // built and their page starts loading meanwhile, and the sizes are ready
  // long before the first window is mapped. No drawing, no icon.
  explicit WindowIcon(const std::function<Icon()>& draw);

  // Puts the icon on `window` each time it is mapped (GTK sets its own as it
  // maps a window; ours goes on right after). The icon must outlive the window.
  void apply_to(GtkWindow* window) const;

 private:
  static void on_map(GtkWidget* widget, gpointer self);
  const std::vector<linux::GObjectPtr<GdkTexture>>& textures();

  std::future<std::vector<linux::GObjectPtr<GdkPixbuf>>> scaling_;
  std::vector<linux::GObjectPtr<GdkTexture>> textures_;  // largest first, made on the main thread
};

}  // namespace zorva::shell::gtk
