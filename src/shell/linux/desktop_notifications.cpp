/*
 * Sends each notification as an asynchronous Notify call and tracks it in shown_ under a key of
 * its own until the service reports it closed, the call fails or close() is called. The reply to
 * Notify fills in the service's id, by which on_signal() then matches ActionInvoked and
 * NotificationClosed to an entry. Those endings all go through forget(), which runs gone. The
 * session bus is connected on first use and kept.
 */
#include "shell/linux/desktop_notifications.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace zorva::shell::linux {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";

// Travels with a Notify call. It holds the key, not a pointer to the entry, since the entry may be
// forgotten before the reply comes.
struct Pending {
  std::weak_ptr<DesktopNotifications*> owner;
  DesktopNotifications::Key key;
};

}  // namespace

DesktopNotifications::~DesktopNotifications() {
  *self_ = nullptr;
  if (bus_ && subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

// A failed connection leaves bus_ null, so the next show() tries again. The subscription carries a
// bare this, which is why the destructor must end it.
GDBusConnection* DesktopNotifications::bus() {
  if (bus_) return bus_.get();
  bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus_) return nullptr;
  subscription_ = g_dbus_connection_signal_subscribe(
      bus_.get(), nullptr, kService, nullptr, kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GVariant* parameters,
         gpointer self) { guarded([&] { static_cast<DesktopNotifications*>(self)->on_signal(name, parameters); }); },
      this, nullptr);
  return bus_.get();
}

DesktopNotifications::Key DesktopNotifications::show(const std::string& title, const std::string& body,
                                                     std::function<void()> clicked, std::function<void()> gone) {
  const Key key = next_key_++;
  GDBusConnection* connection = bus();
  if (!connection) {
    std::fprintf(stderr, "a notification was not shown: no session bus\n");
    // Here gone runs before show() returns, so the caller does not have the key yet.
    if (gone) gone();
    return key;
  }
  shown_[key] = {0, std::move(clicked), std::move(gone)};
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(identity_.desktop_entry.c_str()));
  // Pairs of action key and label, ended by null; on_signal() compares against the same "default".
  const char* actions[] = {"default", "Open", nullptr};
  g_dbus_connection_call(
      connection, kService, kPath, kService, "Notify",
      g_variant_new("(susss^asa{sv}i)", identity_.app_name.c_str(), 0u, identity_.icon.c_str(), title.c_str(),
                    body.c_str(), actions, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        const auto pending = take_back<Pending>(data);
        ErrorPtr error;
        const VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, out(error)));
        guint32 id = 0;
        if (reply) g_variant_get(reply.get(), "(u)", &id);
        const auto owner = pending->owner.lock();
        DesktopNotifications* self = owner ? *owner : nullptr;
        if (!self) return;
        guarded([&] {
          const auto shown = self->shown_.find(pending->key);
          if (shown == self->shown_.end()) return;
          if (!reply) {
            std::fprintf(stderr, "a notification was not shown: %s\n", error ? error->message : "no answer");
            return self->forget(pending->key);
          }
          shown->second.id = id;
        });
      },
      hand_over(std::make_unique<Pending>(Pending{self_, key})));
  return key;
}

void DesktopNotifications::close(Key key) {
  const auto shown = shown_.find(key);
  if (shown == shown_.end()) return;
  if (shown->second.id && bus_)
    g_dbus_connection_call(bus_.get(), kService, kPath, kService, "CloseNotification",
                           g_variant_new("(u)", shown->second.id), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                           nullptr, nullptr);
  // Runs gone at once; a NotificationClosed that follows finds no entry, so gone does not run
  // twice.
  forget(key);
}

void DesktopNotifications::forget(Key key) {
  const auto shown = shown_.find(key);
  if (shown == shown_.end()) return;
  // The entry is erased before gone runs, so a callback that calls show() or close() meets a map
  // already without it.
  auto gone = std::move(shown->second.gone);
  shown_.erase(shown);
  if (gone) gone();
}

void DesktopNotifications::on_signal(const char* name, GVariant* parameters) {
  guint32 id = 0;
  const char* action = nullptr;
  const bool invoked = std::strcmp(name, "ActionInvoked") == 0;
  // The type is checked before unpacking. action borrows its text from parameters, so it is valid
  // only during this call.
  if (invoked && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)")))
    g_variant_get(parameters, "(u&s)", &id, &action);
  else if (std::strcmp(name, "NotificationClosed") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)")))
    g_variant_get(parameters, "(uu)", &id, nullptr);
  else
    return;
  for (auto& [key, shown] : shown_) {
    if (shown.id != id || id == 0) continue;
    // forget() erases the entry the loop stands on, so the loop must end here.
    if (!invoked) return forget(key);
    if (std::strcmp(action, "default") == 0 && shown.clicked) shown.clicked();
    return;
  }
}

}  // namespace zorva::shell::linux
