#pragma once
// Native menus over GTK 4.8: GMenu models shown by GtkPopoverMenu (context
// menus) and GtkPopoverMenuBar (a window's menu bar), items as actions of the
// window, accelerators through a shortcut controller.

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <string>

#include "shell/gtk/webview_window.h"
#include "shell/native_menus.h"

namespace zorva::shell::gtk {

class GtkNativeMenus final : public NativeMenus {
 public:
  using WindowOf = std::function<GtkWebviewWindow*(std::string_view label)>;
  explicit GtkNativeMenus(WindowOf window_of) : window_of_(std::move(window_of)) {}

  void on_activated(Activated activated) override { activated_ = std::move(activated); }
  Result<void> popup(std::string_view window, const std::vector<NativeMenuItem>& items,
                     std::optional<PhysicalPosition> at) override;
  void close_popup(std::string_view window) override;
  Result<void> set_menu_bar(std::string_view window, std::optional<std::vector<NativeMenuItem>> items) override;

  // One build of a menu: its model and the actions its items name.
  struct Build;

 private:
  std::unique_ptr<Build> build(const std::string& window, const std::string& group,
                               const std::vector<NativeMenuItem>& items);

  WindowOf window_of_;
  Activated activated_;
  std::map<std::string, GtkEventController*> shortcuts_;   // the menu bar's, by window
  std::map<std::string, GtkWidget*, std::less<>> popups_;  // the context menu open in each window
};

}  // namespace zorva::shell::gtk
