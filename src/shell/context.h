#pragma once
// Everything fixed about the application when it is built, handed to the shell
// at start: identity, windows, start address, icon and the access policy that
// carries the permission grant.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/access_policy.h"
#include "shell/launch_requests.h"
#include "shell/url.h"

namespace zorva::shell {

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre_release, build;
};

// MAJOR.MINOR.PATCH[-pre][+build]
inline std::string to_string(const SemanticVersion& v) {
  std::string text = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  if (!v.pre_release.empty()) text += "-" + v.pre_release;
  if (!v.build.empty()) text += "+" + v.build;
  return text;
}

struct Identity {
  std::string product_name;
  SemanticVersion version;
  std::string identifier;
};

// One window entry; optional settings are "not set". Only settings that a
// feature reads are here: the backend applies what it can express, and the
// window service reports the rest (maximizable, minimizable, always on top).
struct WindowConfig {
  std::string label;
  bool create = true;
  std::string url = "index.html";
  std::string title;
  double width = 800, height = 600;
  std::optional<double> min_width, min_height;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool decorations = true, visible = true, focusable = true;
  bool fullscreen = false, maximized = false, always_on_top = false;
  std::optional<std::string> theme, background_color, user_agent;
  bool drag_drop_enabled = true;  // files dropped on the window reach the page
  bool incognito = false;
  std::optional<bool> devtools;
  bool javascript_disabled = false;
};

// The default window icon: width × height pixels, RGBA, rows from the top.
struct Icon {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

struct Context {
  Identity identity;
  // The process's name on the desktop (the installed binary's): the window
  // class is derived from it, as desktop entries match windows by it.
  std::string program_name;
  std::string shell_version;  // of the desktop shell this build runs on
  // How the running binary was installed ("deb" for the Debian package);
  // none for a build tree.
  std::optional<std::string> bundle_type;
  std::vector<WindowConfig> windows;
  Url start_url;  // the build's start address
  // Where the packaged pages served on the content address live (empty: none).
  std::string content_folder;
  // Where the call transport's web-process module lives (empty: none; small
  // calls then go by fetch).
  std::string web_process_folder;
  // Schemes the application registers as custom protocols; their pages count
  // as local. None in this program.
  std::vector<std::string> custom_protocols;
  bool development = true;  // web inspector available: the development build, or the user asked
  // A WebDriver session drives the app: the `main` window is made when the
  // session asks for a browsing context, controlled by automation.
  bool automation = false;
  // What the launch asked to open: files, folders, app URLs.
  std::vector<LaunchArgument> launch;
  // Draws the default window icon: the windows draw it on a thread of their
  // own, off the path to the first page.
  std::function<Icon()> draw_icon;
  // The permission grant, as the router asks it; fixed for the run.
  std::shared_ptr<const AccessPolicy> access;
};

}  // namespace zorva::shell
