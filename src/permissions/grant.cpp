#include "permissions/grant.h"

#include <span>
#include <string_view>

#include "calls/command_key.h"

namespace zorva::permissions {
namespace {

// The permissions the application's one capability lists, each with the
// commands ("service|command") it adds. Resolving them turns every command
// into one grant entry; a key that two permissions add gets two identical
// entries, which change no decision.
constexpr std::string_view kCoreDefault[] = {
    "app|bundle_type",
    "app|identifier",
    "app|name",
    "app|register_listener",
    "app|remove_listener",
    "app|shell_version",
    "app|version",
    "event|emit",
    "event|emit_to",
    "event|listen",
    "event|unlisten",
    "image|from_bytes",
    "image|from_path",
    "image|new",
    "image|rgba",
    "image|size",
    "menu|append",
    "menu|create_default",
    "menu|get",
    "menu|insert",
    "menu|is_checked",
    "menu|is_enabled",
    "menu|items",
    "menu|new",
    "menu|popup",
    "menu|prepend",
    "menu|remove",
    "menu|remove_at",
    "menu|set_accelerator",
    "menu|set_as_app_menu",
    "menu|set_as_help_menu_for_nsapp",
    "menu|set_as_window_menu",
    "menu|set_as_windows_menu_for_nsapp",
    "menu|set_checked",
    "menu|set_enabled",
    "menu|set_icon",
    "menu|set_text",
    "menu|text",
    "path|basename",
    "path|dirname",
    "path|extname",
    "path|is_absolute",
    "path|join",
    "path|normalize",
    "path|resolve",
    "path|resolve_directory",
    "resources|close",
    "tray|get_by_id",
    "tray|new",
    "tray|remove_by_id",
    "tray|set_icon",
    "tray|set_icon_as_template",
    "tray|set_menu",
    "tray|set_show_menu_on_left_click",
    "tray|set_temp_dir_path",
    "tray|set_title",
    "tray|set_tooltip",
    "tray|set_visible",
    "webview|get_all_webviews",
    "webview|internal_toggle_devtools",
    "webview|webview_position",
    "webview|webview_size",
    "window|available_monitors",
    "window|current_monitor",
    "window|cursor_position",
    "window|get_all_windows",
    "window|inner_position",
    "window|inner_size",
    "window|internal_toggle_maximize",
    "window|is_always_on_top",
    "window|is_closable",
    "window|is_decorated",
    "window|is_enabled",
    "window|is_focused",
    "window|is_fullscreen",
    "window|is_maximizable",
    "window|is_maximized",
    "window|is_minimizable",
    "window|is_minimized",
    "window|is_resizable",
    "window|is_visible",
    "window|monitor_from_point",
    "window|outer_position",
    "window|outer_size",
    "window|primary_monitor",
    "window|scale_factor",
    "window|set_title",
    "window|theme",
    "window|title",
};
// What launches asked the app to open, taken by the app's own pages only.
constexpr std::string_view kAppLaunchRequests[] = {"app|launch_requests"};
constexpr std::string_view kDialogDefault[] = {"dialog|ask", "dialog|confirm", "dialog|message", "dialog|open",
                                               "dialog|save"};
constexpr std::string_view kDialogAllowOpen[] = {"dialog|open"};
constexpr std::string_view kDialogAllowSave[] = {"dialog|save"};
// Files of the scope dragged out to other programs, from the user's own press.
constexpr std::string_view kDragDefault[] = {"drag|start_drag"};
// Through its sets for the app's own folders; its deny set adds nothing here
// but the empty global scope "fs".
constexpr std::string_view kFsDefault[] = {"fs|mkdir",
                                           "fs|read_dir",
                                           "fs|read_file",
                                           "fs|read_text_file",
                                           "fs|read_text_file_lines",
                                           "fs|read_text_file_lines_next",
                                           "fs|exists"};
constexpr std::string_view kFsAllowReadFile[] = {"fs|read_file"};
constexpr std::string_view kFsAllowWriteFile[] = {"fs|write_file", "fs|open", "fs|write"};
constexpr std::string_view kFsAllowReadDir[] = {"fs|read_dir"};
constexpr std::string_view kFsAllowMkdir[] = {"fs|mkdir"};
constexpr std::string_view kFsAllowRemove[] = {"fs|remove"};
constexpr std::string_view kFsAllowRename[] = {"fs|rename"};
constexpr std::string_view kFsAllowExists[] = {"fs|exists"};
constexpr std::string_view kFsAllowStat[] = {"fs|stat"};
// The user's choices kept for the next runs: listed and taken back by the
// app's own pages only, as every command here.
constexpr std::string_view kFsRemembered[] = {"fs|remembered", "fs|forget", "fs|forget_all"};

struct Permission {
  std::string_view name;
  std::span<const std::string_view> commands;
};

constexpr Permission kPermissions[] = {
    {"core:default", kCoreDefault},
    {"app:launch-requests", kAppLaunchRequests},
    {"dialog:default", kDialogDefault},
    {"dialog:allow-open", kDialogAllowOpen},
    {"dialog:allow-save", kDialogAllowSave},
    {"drag:default", kDragDefault},
    {"fs:default", kFsDefault},
    {"fs:allow-read-file", kFsAllowReadFile},
    {"fs:allow-write-file", kFsAllowWriteFile},
    {"fs:allow-read-dir", kFsAllowReadDir},
    {"fs:allow-mkdir", kFsAllowMkdir},
    {"fs:allow-remove", kFsAllowRemove},
    {"fs:allow-rename", kFsAllowRename},
    {"fs:allow-exists", kFsAllowExists},
    {"fs:allow-stat", kFsAllowStat},
    {"fs:remembered", kFsRemembered},
};

// The one capability: the `main` window, local pages only.
const GrantEntry kCapabilityEntry{.local_only = true, .windows = {"main"}, .webviews = {}};

}  // namespace

ResolvedGrant resolved_grant() {
  ResolvedGrant grant;
  for (const Permission& permission : kPermissions) {
    for (const std::string_view command : permission.commands) {
      const auto bar = command.find('|');
      grant.allowed[calls::command_key(command.substr(0, bar), command.substr(bar + 1))].push_back(kCapabilityEntry);
    }
  }
  grant.global_scopes["fs"] = Scope{};
  return grant;
}

}  // namespace zorva::permissions
