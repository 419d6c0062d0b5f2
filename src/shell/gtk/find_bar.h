#pragma once
// Find in page: a search bar over the web view, as browsers have, driving the
// engine's find controller. Enter and F3 step to the next match, Shift with
// either to the one before, Esc closes it; it says which match of how many
// is selected. Main thread only.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <array>
#include <string>

#include "shell/find_position.h"
#include "shell/linux/glib_ptr.h"

namespace zorva::shell::gtk {

class FindBar {
 public:
  // The bar is made hidden; `widget()` goes above the view.
  explicit FindBar(WebKitWebView* view);
  ~FindBar();
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  GtkWidget* widget() const { return GTK_WIDGET(bar_); }
  // Shows the bar with its text selected, ready to type over.
  void open();
  // The next match (or the one before); opens the bar when there is nothing to find yet.
  void step(bool backwards);

 private:
  void search();
  void close();
  void show_count(const std::string& text);

  WebKitWebView* view_;  // where the focus goes back to; the bar goes with it
  // Each held by a reference of its own, so that no signal of theirs reaches
  // the bar once it is gone, whichever goes first.
  WebKitFindController* find_;  // the view's
  GtkSearchBar* bar_;
  GtkSearchEntry* entry_;
  GtkEventController* shift_enter_ = nullptr;  // on the entry
  GtkLabel* count_;   // "3 of 19", for the eye and for tests (its widget name is "zorva-find-count")
  GtkButton* close_;  // ours, named for readers; the bar's own goes unshown
  FindPosition position_;
  // The references of those, let go once their signals are disconnected.
  std::array<linux::GObjectPtr<GObject>, 4> held_;
};

}  // namespace zorva::shell::gtk
