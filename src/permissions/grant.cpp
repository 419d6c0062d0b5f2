#include "permissions/grant.h"

#include <string_view>

#include "ipc/command_key.h"

namespace zorva::permissions {
namespace {

// The default command sets of the core services, the dialog service and the
// granted file-system commands. Keys a default set and a single permission
// both add get two identical entries.
constexpr std::string_view kAllowed[] = {
    "app|app_version", "app|bundle_type", "app|identifier", "app|name", "app|register_listener",
    "app|remove_listener", "app|version",
    "dialog|ask", "dialog|confirm", "dialog|message", "dialog|open", "dialog|open", "dialog|save",
    "dialog|save",
    "event|emit", "event|emit_to", "event|listen", "event|unlisten",
    "fs|exists", "fs|exists", "fs|mkdir", "fs|mkdir", "fs|open", "fs|read_dir", "fs|read_dir",
    "fs|read_file", "fs|read_file", "fs|read_text_file", "fs|read_text_file_lines",
    "fs|read_text_file_lines_next", "fs|remove", "fs|rename", "fs|stat", "fs|write", "fs|write_file",
    "image|from_bytes", "image|from_path", "image|new", "image|rgba", "image|size",
    "menu|append", "menu|create_default", "menu|get", "menu|insert", "menu|is_checked",
    "menu|is_enabled", "menu|items", "menu|new", "menu|popup", "menu|prepend", "menu|remove",
    "menu|remove_at", "menu|set_accelerator", "menu|set_as_app_menu", "menu|set_as_help_menu_for_nsapp",
    "menu|set_as_window_menu", "menu|set_as_windows_menu_for_nsapp", "menu|set_checked",
    "menu|set_enabled", "menu|set_icon", "menu|set_text", "menu|text",
    "path|basename", "path|dirname", "path|extname", "path|is_absolute", "path|join", "path|normalize",
    "path|resolve", "path|resolve_directory",
    "resources|close",
    "tray|get_by_id", "tray|new", "tray|remove_by_id", "tray|set_icon", "tray|set_icon_as_template",
    "tray|set_menu", "tray|set_show_menu_on_left_click", "tray|set_temp_dir_path", "tray|set_title",
    "tray|set_tooltip", "tray|set_visible",
    "webview|get_all_webviews", "webview|internal_toggle_devtools", "webview|webview_position",
    "webview|webview_size",
    "window|available_monitors", "window|current_monitor", "window|cursor_position",
    "window|get_all_windows", "window|inner_position", "window|inner_size",
    "window|internal_toggle_maximize", "window|is_always_on_top", "window|is_closable",
    "window|is_decorated", "window|is_enabled", "window|is_focused", "window|is_fullscreen",
    "window|is_maximizable", "window|is_maximized", "window|is_minimizable", "window|is_minimized",
    "window|is_resizable", "window|is_visible", "window|monitor_from_point", "window|outer_position",
    "window|outer_size", "window|primary_monitor", "window|scale_factor", "window|theme",
    "window|title",
};

}  // namespace

ResolvedGrant resolved_grant() {
  ResolvedGrant grant;
  const GrantEntry entry{.local_only = true, .windows = {"main"}, .webviews = {}};
  for (std::string_view key : kAllowed) {
    const auto bar = key.find('|');
    grant.allowed[ipc::command_key(key.substr(0, bar), key.substr(bar + 1))].push_back(entry);
  }
  return grant;
}

}  // namespace zorva::permissions
