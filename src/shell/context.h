#pragma once
// Everything fixed about the application when it is built, handed to the shell
// at start: identity, windows, start address, page security, icon and grant.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/grant.h"
#include "shell/url.h"

namespace zorva::shell {

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre_release, build;
};

struct Identity {
  std::string product_name;
  SemanticVersion version;
  std::string identifier;
  std::string package_name;
  std::string package_description;
  std::string package_authors;
};

// One window entry. Settings the desktop shells of every platform share;
// optional ones are "not set". The GTK backend applies what GTK 4 can express.
struct WindowConfig {
  std::string label;
  bool create = true;
  std::string url = "index.html";
  std::string title;
  double width = 800, height = 600;
  std::optional<double> min_width, min_height, max_width, max_height;
  std::optional<double> x, y;
  bool center = false;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool decorations = true, shadow = true, visible = true;
  bool focus = true, focusable = true;
  bool fullscreen = false, maximized = false, transparent = false;
  bool always_on_top = false, always_on_bottom = false;
  bool visible_on_all_workspaces = false, skip_taskbar = false, content_protected = false;
  std::string title_bar_style = "Visible";
  bool hidden_title = false, accept_first_mouse = false;
  std::optional<std::string> theme, background_color, user_agent, proxy_url;
  bool drag_drop_enabled = true;
  bool incognito = false;
  bool zoom_hotkeys_enabled = false, browser_extensions_enabled = false, use_https_scheme = false;
  std::optional<bool> devtools;
  bool javascript_disabled = false, allow_link_preview = true;
  std::string scroll_bar_style = "default";
};

// The default window icon: width × height pixels, RGBA, rows from the top.
struct Icon {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

struct Context {
  Identity identity;
  std::vector<WindowConfig> windows;
  Url start_url;             // the build's start address
  bool development = true;   // development build: web inspector available
  Icon icon;
  ResolvedGrant grant;
  bool fs_require_literal_leading_dot = false;
};

}  // namespace zorva::shell
