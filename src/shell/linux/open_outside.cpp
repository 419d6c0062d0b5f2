#include "shell/linux/open_outside.h"

#include <gio/gio.h>

#include <cstdio>
#include <memory>

namespace zorva::shell::linux_desktop {
namespace {

void report(const std::string& uri, GError* error) {
  std::fprintf(stderr, "could not open %s: %s\n", uri.c_str(), error ? error->message : "no application");
  if (error) g_error_free(error);
}

void open_with_gio(std::string* uri) {
  g_app_info_launch_default_for_uri_async(
      uri->c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::string> uri(static_cast<std::string*>(data));
        GError* error = nullptr;
        if (!g_app_info_launch_default_for_uri_finish(result, &error)) report(*uri, error);
      },
      uri);
}

}  // namespace

void open_outside(const std::string& uri) {
  auto* held = new std::string(uri);
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return open_with_gio(held);
  // The portal, where one runs: it asks the desktop, sandboxed or not.
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_dbus_connection_call(
      bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.OpenURI",
      "OpenURI", g_variant_new("(ssa{sv})", "", held->c_str(), &options), G_VARIANT_TYPE("(o)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        if (reply) {
          g_variant_unref(reply);
          delete static_cast<std::string*>(data);
          return;
        }
        open_with_gio(static_cast<std::string*>(data));  // no portal (or it refused): GIO's default handler
      },
      held);
  g_object_unref(bus);
}

}  // namespace zorva::shell::linux_desktop
