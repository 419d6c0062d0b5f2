#pragma once
// Plain records of window and screen state, as the window and webview
// services report them. Sizes and positions are in physical pixels (logical
// pixels times the scale factor), positions in desktop coordinates.

#include <cstdint>
#include <string>

namespace zorva::shell {

struct PhysicalPosition {
  std::int64_t x = 0, y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalSize {
  std::int64_t width = 0, height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

struct Monitor {
  std::string name;  // the connector, e.g. "HDMI-1"; may be empty
  PhysicalPosition position;
  PhysicalSize size;
  double scale_factor = 1;
  PhysicalPosition work_position;  // the area not covered by panels and docks
  PhysicalSize work_size;
};

struct WindowFlags {
  bool focused = false, visible = false, maximized = false, minimized = false, fullscreen = false;
};

// Where the windowing system keeps positions from its clients (Wayland).
inline constexpr const char* kNoPositions = "window and pointer positions are not available on this display server";
// A build without the developer tools.
inline constexpr const char* kNoDevtools = "developer tools are not enabled in this build";

enum class Theme { light, dark };

inline const char* theme_name(Theme theme) { return theme == Theme::dark ? "dark" : "light"; }

// Emitted to every page that listens when the system's light/dark preference
// changes; the payload is the new theme's name.
inline constexpr const char* kThemeChangedEvent = "zorva://theme-changed";

}  // namespace zorva::shell
