/*
 * Works out whether the desktop is light or dark and reports each change once. Construction takes
 * a first answer from GTK, then connects to the session bus asynchronously; once there, it
 * subscribes to the portal's changes and reads the present value. Both portal paths store their
 * result in `portal_`, which outranks GTK while it is set. Portal and GTK changes alike end in a
 * comparison with `last_`, which decides whether the callback runs. Callbacks carry a plain
 * pointer to the object, so destruction has to detach them.
 */
#include "shell/gtk/system_theme.h"

#include <gtk/gtk.h>

#include <cstring>
#include <string_view>

namespace zorva::shell::gtk {

using namespace linux;  // the GLib layer this backend builds on
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";

// Only the ending counts: "Adwaita-dark" and "Adwaita:dark" are dark, "Darkish" is not. A null
// name, as from an unset variable, is not dark.
bool names_dark(const char* theme) {
  if (!theme) return false;
  const std::string_view name(theme);
  return name.ends_with("-dark") || name.ends_with(":dark") || name.ends_with("-Dark");
}

}  // namespace

SystemTheme::SystemTheme(std::function<void(Theme)> changed) : changed_(std::move(changed)) {
  // Set before any handler is connected, so later reports have a theme to compare with. If GTK
  // says light here and the portal then answers 1, `changed_` runs with dark.
  last_ = current();
  GtkSettings* settings = gtk_settings_get_default();
  if (settings) {
    g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(on_gtk_setting), this);
    g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(on_gtk_setting), this);
  }
  // Without a session bus there is simply no portal: the GTK settings decide.
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS")) g_bus_get(G_BUS_TYPE_SESSION, cancel_.get(), on_bus, this);
}

SystemTheme::~SystemTheme() {
  // Cancelling makes a pending bus or read call finish without a result, so its callback returns
  // before touching this object.
  g_cancellable_cancel(cancel_.get());
  if (bus_ && subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
  if (GtkSettings* settings = gtk_settings_get_default()) g_signal_handlers_disconnect_by_data(settings, this);
}

Theme SystemTheme::current() const {
  if (portal_) return *portal_;
  // GTK_THEME overrides the theme setting for this process (e.g. "Adwaita:dark").
  if (names_dark(g_getenv("GTK_THEME"))) return Theme::dark;
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return Theme::light;
  gboolean prefer_dark = FALSE;
  TextPtr name;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
               static_cast<char**>(out(name)), nullptr);
  // Either sign is enough: the preference flag makes a theme named "Adwaita" dark, and
  // "Adwaita-dark" is dark without the flag.
  return prefer_dark || names_dark(name.get()) ? Theme::dark : Theme::light;
}

void SystemTheme::report_if_changed() {
  const Theme now = current();
  // Several signals can stem from one switch, such as a new theme name together with the dark
  // preference; those that leave the result as it was stop here.
  if (now == last_) return;
  last_ = now;
  if (changed_) changed_(now);
}

// The portal's value: 1 prefers dark, 2 prefers light, 0 states nothing.
void SystemTheme::set_portal_scheme(GVariant* value) {
  if (!value) return;
  // Older portals wrap the value in one more variant.
  GLibPtr<GVariant, g_variant_unref> inner(g_variant_ref(value));
  while (g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_VARIANT)) inner.reset(g_variant_get_variant(inner.get()));
  // A value of another type is ignored and leaves the earlier preference in force.
  if (!g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_UINT32)) return;
  const guint32 scheme = g_variant_get_uint32(inner.get());
  // Any number other than 1 or 2 clears the preference, so `current()` goes back to GTK's
  // settings.
  portal_ = scheme == 1 ? std::optional(Theme::dark) : scheme == 2 ? std::optional(Theme::light) : std::nullopt;
  report_if_changed();
}

void SystemTheme::on_bus(GObject*, GAsyncResult* result, gpointer data) {
  GDBusConnection* bus = g_bus_get_finish(result, nullptr);
  if (!bus) return;  // also when cancelled: `data` may be gone then
  auto& self = *static_cast<SystemTheme*>(data);
  self.bus_.reset(bus);
  // Subscribing before the read leaves no gap: a change made while the read is under way still
  // arrives as a signal.
  self.subscription_ =
      g_dbus_connection_signal_subscribe(bus, kPortal, kSettings, "SettingChanged", kPortalPath, kAppearance,
                                         G_DBUS_SIGNAL_FLAGS_NONE, on_portal_setting, data, nullptr);
  // Without an answer in 2000 ms the call fails, `portal_` stays as it is, and later signals can
  // still set it.
  g_dbus_connection_call(bus, kPortal, kPortalPath, kSettings, "Read", g_variant_new("(ss)", kAppearance, kColorScheme),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 2000, self.cancel_.get(), on_read, data);
}

void SystemTheme::on_read(GObject* source, GAsyncResult* result, gpointer data) {
  const VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
  if (!reply) return;  // no portal, or cancelled
  VariantPtr value;
  g_variant_get(reply.get(), "(v)", static_cast<GVariant**>(out(value)));
  static_cast<SystemTheme*>(data)->set_portal_scheme(value.get());
}

void SystemTheme::on_portal_setting(GDBusConnection*, const char*, const char*, const char*, const char*,
                                    GVariant* args, gpointer data) {
  const char* space = nullptr;
  const char* key = nullptr;
  VariantPtr value;
  g_variant_get(args, "(&s&sv)", &space, &key, static_cast<GVariant**>(out(value)));
  // The subscription filters on the first argument only, the namespace, so other appearance keys
  // arrive here too and are dropped by the key check.
  if (std::strcmp(space, kAppearance) == 0 && std::strcmp(key, kColorScheme) == 0)
    static_cast<SystemTheme*>(data)->set_portal_scheme(value.get());
}

void SystemTheme::on_gtk_setting(GObject*, GParamSpec*, gpointer data) {
  // While the portal states a preference, `current()` returns it whatever GTK says, so this call
  // then reports nothing.
  static_cast<SystemTheme*>(data)->report_if_changed();
}

}  // namespace zorva::shell::gtk
