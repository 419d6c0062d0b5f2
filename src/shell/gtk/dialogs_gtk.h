#pragma once
// Native dialogs over GTK 4.8: GtkMessageDialog for messages and
// GtkFileChooserNative for open and save (the desktop's file-chooser portal
// where GTK uses one, GTK's own chooser otherwise).

#include <gtk/gtk.h>

#include <functional>

#include "shell/dialogs.h"

namespace zorva::shell::gtk {

// Where the desktop's portal runs (its D-Bus name has an owner), has GTK's
// native chooser use it: the desktop's own file dialog, with its bookmarks
// and sandboxing. Call before GTK starts.
void prefer_portal_file_chooser();

class GtkDialogs final : public Dialogs {
 public:
  // The toplevel of the window labelled so, or null.
  using WindowOf = std::function<GtkWindow*(std::string_view label)>;
  explicit GtkDialogs(WindowOf window_of) : window_of_(std::move(window_of)) {}

  CloseDialog show_message(std::string_view window, MessageDialog dialog,
                           std::function<void(std::size_t)> done) override;
  CloseDialog show_file(std::string_view window, FileDialog dialog,
                        std::function<void(std::optional<std::vector<std::string>>)> done) override;

 private:
  WindowOf window_of_;
};

}  // namespace zorva::shell::gtk
