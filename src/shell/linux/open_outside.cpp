/*
 * Opens an address by asking the desktop portal over the session bus, and falls back to GIO's
 * default handler when there is no bus or the portal call fails. The address travels as one heap
 * string, handed from callback to callback, so it outlives open_outside(). Only a failure of the
 * GIO step is reported.
 */
#include "shell/linux/open_outside.h"

#include <gio/gio.h>

#include <cstdio>
#include <memory>

#include "shell/linux/glib_ptr.h"

namespace zorva::shell::linux {
namespace {

void report(const std::string& uri, const GError* error) {
  std::fprintf(stderr, "could not open %s: %s\n", uri.c_str(), error ? error->message : "no application");
}

void open_with_gio(std::unique_ptr<std::string> uri) {
  // Taken before `uri` is handed over below, as the order in which arguments are evaluated is not
  // fixed. The string itself stays where it is, so the pointer remains good.
  const char* text = uri->c_str();
  g_app_info_launch_default_for_uri_async(
      text, nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        const auto uri = take_back<std::string>(data);
        ErrorPtr error;
        if (!g_app_info_launch_default_for_uri_finish(result, out(error))) report(*uri, error.get());
      },
      hand_over(std::move(uri)));
}

}  // namespace

void open_outside(const std::string& uri) {
  auto held = std::make_unique<std::string>(uri);
  const GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus) return open_with_gio(std::move(held));
  // The portal, where one runs: it asks the desktop, sandboxed or not.
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  GVariant* parameters = g_variant_new("(ssa{sv})", "", held->c_str(), &options);  // before `held` is handed over
  // A portal that is not running is not started for this, and one that stays silent for 5000 ms
  // counts as failed, so the fallback still gets its turn.
  g_dbus_connection_call(
      bus.get(), "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.OpenURI",
      "OpenURI", parameters, G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto uri = take_back<std::string>(data);
        // The error is not asked for: whatever it was, the answer is the fallback.
        const VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
        if (!reply) open_with_gio(std::move(uri));  // no portal (or it refused): GIO's default handler
      },
      hand_over(std::move(held)));
}

}  // namespace zorva::shell::linux
