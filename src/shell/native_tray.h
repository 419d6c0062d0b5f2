#pragma once
// Tray icons as the tray service hands them to the platform: everything one
// icon shows, given whole each time it changes. The platform publishes it
// where the desktop's tray host finds it and reports clicks and menu choices.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "common/unique_fd.h"
#include "shell/image_decoding.h"
#include "shell/native_menus.h"
#include "shell/window_state.h"

namespace zorva::shell {

// A folder the user chose for icon files: its path, which hosts read, and a
// descriptor opened when the scope admitted it. Files are made inside the
// descriptor, so a folder swapped for a link afterwards cannot send them
// anywhere else.
struct IconFolder {
  std::string path;
  std::shared_ptr<const UniqueFd> fd;
  bool operator==(const IconFolder&) const = default;
};

struct TrayIcon {
  std::string id;
  std::shared_ptr<const RgbaImage> icon;  // none: the host shows its placeholder
  std::string tooltip, title;
  bool visible = true;
  bool menu_on_left_click = true;    // otherwise a left click brings the window to the front and is reported
  std::vector<NativeMenuItem> menu;  // empty: an empty menu (some hosts show nothing without one)
  IconFolder icon_folder;            // where icon files go for hosts that read files; none: the app's own folder
};

struct TrayClick {
  std::string tray_id;
  std::string button;         // "Left", "Middle" or "Right"
  PhysicalPosition position;  // on the screen, as the host tells it
};

class NativeTray {
 public:
  virtual ~NativeTray() = default;
  // Publishes a new icon. Fails when no tray host is running; one that starts
  // later (or restarts) picks every published icon up.
  virtual Result<void> add(const TrayIcon& icon) = 0;
  // Shows the icon as it now is (it must have been added).
  virtual Result<void> update(const TrayIcon& icon) = 0;
  virtual void remove(std::string_view id) = 0;

  using Clicked = std::function<void(const TrayClick& click)>;
  // A menu item with an id and no role was chosen (a check item's new state with it).
  using Chosen = std::function<void(std::string_view tray_id, std::string_view item_id, std::optional<bool> checked)>;
  virtual void on_click(Clicked clicked) = 0;
  virtual void on_menu_chosen(Chosen chosen) = 0;
};

}  // namespace zorva::shell
