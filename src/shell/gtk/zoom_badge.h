#pragma once
// The zoom level over the page's top right corner for a moment after it
// changes ("110%"), as browsers show it; gone again after kShownFor. Main
// thread only.

#include <gtk/gtk.h>

#include <chrono>

#include "shell/linux/glib_ptr.h"

namespace zorva::shell::gtk {

class ZoomBadge {
 public:
  static constexpr std::chrono::milliseconds kShownFor{1500};

  // Puts `view` under the badge; `widget()` takes the view's place.
  explicit ZoomBadge(GtkWidget* view);
  ~ZoomBadge();
  ZoomBadge(const ZoomBadge&) = delete;
  ZoomBadge& operator=(const ZoomBadge&) = delete;

  GtkWidget* widget() const { return overlay_; }
  // Shows `level` (1.0 is 100%) for kShownFor from now.
  void show(double level);

 private:
  GtkWidget* overlay_;
  GtkWidget* label_;                 // its widget name is "zorva-zoom-level", for tests
  linux::GObjectPtr<GObject> held_;  // the label's, so the timer never finds it gone with the window
  guint hide_ = 0;                   // the timer that hides it, while shown
};

}  // namespace zorva::shell::gtk
