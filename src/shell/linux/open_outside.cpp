/*
 * Tries the OpenURI portal first and falls back to GIO's default handler when there is no session
 * bus or the portal call returns an error. One heap-held Opening travels through the asynchronous
 * calls: each callback takes it back, then passes it on or frees it. A portal error is not
 * reported itself; only a failure of the GIO attempt reaches report(), which prints it and calls
 * failed.
 */
#include "shell/linux/open_outside.h"

#include <gio/gio.h>

#include <cstdio>
#include <memory>
#include <utility>

#include "shell/linux/glib_ptr.h"

namespace zorva::shell::linux {
namespace {

struct Opening {
  std::string uri;
  std::function<void(const NotOpened&)> failed;
};

void report(const Opening& opening, const GError* error) {
  std::fprintf(stderr, "could not open %s: %s\n", opening.uri.c_str(), error ? error->message : "no application");
  if (!opening.failed) return;
  // GIO says "not supported" when no application is registered for the
  // scheme (or the file type behind it).
  const bool no_handler = !error || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED) ||
                          g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND);
  guarded(
      [&] { opening.failed({.uri = opening.uri, .no_handler = no_handler, .reason = error ? error->message : ""}); });
}

void open_with_gio(std::unique_ptr<Opening> opening) {
  // Read before hand_over() empties the pointer, as the order in which arguments are evaluated is
  // not fixed. The Opening itself stays where it is on the heap, so the text remains valid.
  const char* text = opening->uri.c_str();
  g_app_info_launch_default_for_uri_async(
      text, nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        const auto opening = take_back<Opening>(data);
        ErrorPtr error;
        if (!g_app_info_launch_default_for_uri_finish(result, out(error))) report(*opening, error.get());
      },
      hand_over(std::move(opening)));
}

}  // namespace

void open_outside(const std::string& uri, std::function<void(const NotOpened&)> failed) {
  auto held = std::make_unique<Opening>(Opening{uri, std::move(failed)});
  const GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus) return open_with_gio(std::move(held));
  // The portal, where one runs: it asks the desktop, sandboxed or not.
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  GVariant* parameters = g_variant_new("(ssa{sv})", "", held->uri.c_str(), &options);  // before `held` is handed over
  // The call does not start a portal that is not running, and waits at most 5000 ms; either way
  // the error leads to GIO in the callback.
  g_dbus_connection_call(
      bus.get(), "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.OpenURI",
      "OpenURI", parameters, G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto opening = take_back<Opening>(data);
        const VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
        if (!reply) open_with_gio(std::move(opening));  // no portal (or it refused): GIO's default handler
      },
      hand_over(std::move(held)));
}

}  // namespace zorva::shell::linux
