#pragma once
// The system's light/dark preference and its changes. The desktop portal's
// "color-scheme" setting says it where a portal runs (it follows the desktop's
// own switch); otherwise GTK's settings and theme name do.

#include <gio/gio.h>

#include <functional>
#include <optional>

#include "shell/linux/glib_ptr.h"
#include "shell/window_state.h"

namespace zorva::shell::gtk {

class SystemTheme {
 public:
  // `changed` runs on the main thread with the new theme whenever it changes.
  explicit SystemTheme(std::function<void(Theme)> changed);
  ~SystemTheme();
  SystemTheme(const SystemTheme&) = delete;
  SystemTheme& operator=(const SystemTheme&) = delete;

  Theme current() const;

 private:
  static void on_bus(GObject* source, GAsyncResult* result, gpointer self);
  static void on_read(GObject* source, GAsyncResult* result, gpointer self);
  static void on_portal_setting(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* args,
                                gpointer self);
  static void on_gtk_setting(GObject*, GParamSpec*, gpointer self);
  void set_portal_scheme(GVariant* value);
  void report_if_changed();

  std::function<void(Theme)> changed_;
  Theme last_;
  std::optional<Theme> portal_;  // none: no portal, or it states no preference
  linux::GObjectPtr<GCancellable> cancel_{g_cancellable_new()};
  linux::GObjectPtr<GDBusConnection> bus_;
  guint subscription_ = 0;
};

}  // namespace zorva::shell::gtk
