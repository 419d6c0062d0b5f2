#pragma once
// The application icon on every toplevel window. GTK 4 takes window icons
// only by theme name, so the icon goes on the window's surface as textures.

#include <gtk/gtk.h>

#include <vector>

#include "shell/context.h"
#include "shell/linux/glib_ptr.h"

namespace zorva::shell::gtk {

class WindowIcon {
 public:
  // Makes the textures and frees the icon's full-size pixels, which are not
  // needed again.
  explicit WindowIcon(Icon& icon);

  // Puts the icon on `window` each time it is mapped (GTK sets its own as it
  // maps a window; ours goes on right after). The icon must outlive the window.
  void apply_to(GtkWindow* window) const;

 private:
  static void on_map(GtkWidget* widget, gpointer self);
  std::vector<linux::GObjectPtr<GdkTexture>> textures_;  // largest first
};

}  // namespace zorva::shell::gtk
