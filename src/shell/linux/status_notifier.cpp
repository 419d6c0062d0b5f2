/*
 * Puts tray icons on the session bus and keeps a tray host informed about them. Adding an icon
 * opens the shared connection if needed, exports an item and its menu there, writes a PNG copy and
 * registers the item's path with the watcher. From then on the host pulls state by reading
 * properties, is told of changes by signals, and sends clicks back as method calls that end in the
 * tray's callbacks. Items borrow the tray's connection, so they must be unpublished before it
 * closes. Removal is finished later from the main loop, where the remaining items are published
 * again on a new connection.
 */
#include "shell/linux/status_notifier.h"

#include <fcntl.h>

#include <glib/gstdio.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "shell/linux/dbus_menu.h"
#include "shell/linux/glib_ptr.h"

namespace zorva::shell::linux {
namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
// Also bounds how long add() can block its caller, since bus_call waits for the answer.
constexpr int kBusCallTimeoutMs = 2000;

// GDBus checks incoming calls against this description before the vtable sees them, which is why
// call() can unpack arguments without testing their types. A property added here needs a branch of
// the same type in Item::property.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

GDBusInterfaceInfo* item_interface() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);  // kept for the whole run
  return node->interfaces[0];
}

std::string error_text(const ErrorPtr& error) { return error ? error->message : "unknown error"; }

// The element type is spelled out because an empty array has no child to take it from.
GVariant* no_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

// The protocol's pixmaps are ARGB32 in network byte order.
GVariant* pixmaps(const std::shared_ptr<const RgbaImage>& icon) {
  if (!icon) return no_pixmaps();
  // Sized like the source, so bytes after the last whole pixel stay zero.
  std::string argb(icon->rgba.size(), '\0');
  // Moves alpha to the front of each pixel: the bytes 10 20 30 FF become FF 10 20 30. Testing at +
  // 3 keeps a truncated last pixel from being read past the end.
  for (std::size_t at = 0; at + 3 < icon->rgba.size(); at += 4) {
    argb[at] = icon->rgba[at + 3];
    argb[at + 1] = icon->rgba[at];
    argb[at + 2] = icon->rgba[at + 1];
    argb[at + 3] = icon->rgba[at + 2];
  }
  // GLib copies the bytes here, so argb may end with this function.
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
  GVariant* pixmap =
      g_variant_new("(ii@ay)", static_cast<gint32>(icon->width), static_cast<gint32>(icon->height), bytes);
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), &pixmap, 1);
}

}  // namespace

// One icon as the bus sees it. Its address is handed to GDBus as user data and captured by the
// menu callback, so an Item must stay where it was created; the tray holds it by unique_ptr for
// that.
struct StatusNotifierTray::Item {
  StatusNotifierTray* owner;
  TrayIcon icon;
  // Taken from the tray's running counter and part of the object path, so a later icon doesn't get
  // the path of a removed one.
  int number;
  std::string path, menu_path;
  GDBusConnection* connection = nullptr;  // the tray's, while published
  guint registration = 0;
  DbusMenu menu;
  std::string icon_file;        // the icon as written for hosts that read files; empty when none could be
  IconFolder icon_file_folder;  // the chosen folder it was written in, if any
  unsigned icon_serial = 0;

  // Number 3 gives /StatusNotifierItem/3 and /StatusNotifierItem/3/Menu. menu_path is built from
  // path, so path must stay declared before it.
  Item(StatusNotifierTray* owner, const TrayIcon& icon, int number)
      : owner(owner),
        icon(icon),
        number(number),
        path("/StatusNotifierItem/" + std::to_string(number)),
        menu_path(path + "/Menu"),
        menu([this](const NativeMenuItem& item, std::optional<bool> checked) { chosen(item, checked); }) {}

  // Needs the tray's connection to be alive still if the item is published, because unpublish()
  // unregisters through a borrowed pointer.
  ~Item() {
    unpublish();
    forget_icon_file();
  }

  // Exports the item and its menu on `bus`.
  Result<void> publish(GDBusConnection* bus) {
    ErrorPtr error;
    registration =
        g_dbus_connection_register_object(bus, path.c_str(), item_interface(), &kVTable, this, nullptr, out(error));
    if (!registration) return fail("unable to export the tray icon: " + error_text(error));
    // Set before the menu is exported, so that when that step fails unpublish() can still withdraw
    // the item registered above.
    connection = bus;
    return menu.export_at(bus, menu_path.c_str());
  }

  // May run again on an item already withdrawn, as when disconnect() is followed by the
  // destructor; the zeroed registration id keeps the second run from unregistering twice.
  void unpublish() {
    menu.unexport();
    if (registration) g_dbus_connection_unregister_object(connection, registration);
    registration = 0;
    connection = nullptr;
  }

  // The chosen folder counts only when its descriptor is held; otherwise the tray's own folder is
  // used.
  std::string folder() const { return icon.icon_folder.fd ? icon.icon_folder.path : owner->icon_folder_; }

  // Goes by the folder remembered at writing time, not by icon.icon_folder, because update() has
  // already put the new icon in place when this runs.
  void forget_icon_file() {
    if (icon_file.empty()) return;
    if (icon_file_folder.fd) {
      ::unlinkat(icon_file_folder.fd->get(), icon_file.substr(icon_file.rfind('/') + 1).c_str(), 0);
    } else {
      g_unlink(icon_file.c_str());
    }
    icon_file.clear();
    icon_file_folder = {};
  }

  // A new file per icon: hosts cache icons by name.
  void write_icon_file() {
    // The old file goes first, so if there is no new image or any later step fails, icon_file
    // stays empty and hosts are left with the pixmap.
    forget_icon_file();
    if (!icon.icon) return;
    const auto png = encode_png(*icon.icon);
    if (!png) return;
    // The second file written for icon 3 by process 4242 is tray-4242-3-2.png. The process id
    // keeps apart several processes that write to one chosen folder.
    const std::string name = "tray-" + std::to_string(getpid()) + "-" + std::to_string(number) + "-" +
                             std::to_string(++icon_serial) + ".png";
    if (!icon.icon_folder.fd) {
      const std::string path = folder() + "/" + name;
      if (g_mkdir_with_parents(folder().c_str(), 0700) == 0 &&
          g_file_set_contents(path.c_str(), png->data(), static_cast<gssize>(png->size()), nullptr))
        icon_file = path;
      return;
    }
    // Inside the chosen folder's descriptor, never through a link: a new file or nothing.
    UniqueFd file(
        ::openat(icon.icon_folder.fd->get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file) return;
    // A short write counts as a failure, so that a host is not pointed at a truncated PNG.
    const bool whole = ::write(file.get(), png->data(), png->size()) == static_cast<ssize_t>(png->size());
    // close() is tested first so that it runs even after a short write; some file systems report a
    // write error only at that point.
    if (!file.close() || !whole) {
      ::unlinkat(icon.icon_folder.fd->get(), name.c_str(), 0);
      return;
    }
    // Recorded only once the file is complete, since a non-empty icon_file is what makes the name
    // and folder visible to hosts.
    icon_file = folder() + "/" + name;
    icon_file_folder = icon.icon_folder;
  }

  // Turns /folder/tray-4242-3-2.png into tray-4242-3-2, the form in which a host looks an icon up
  // under IconThemePath.
  std::string icon_name() const {
    if (icon_file.empty()) return "";
    const std::string base = icon_file.substr(icon_file.rfind('/') + 1);
    return base.substr(0, base.size() - 4);  // without ".png"
  }

  // Builds a new value for each read, so hosts see the current icon without anything being pushed.
  // Null means an unknown name, which the vtable turns into a D-Bus error.
  GVariant* property(const gchar* name) const {
    const auto is = [name](const char* wanted) { return std::strcmp(name, wanted) == 0; };
    if (is("Category")) return g_variant_new_string("ApplicationStatus");
    if (is("Id")) return g_variant_new_string(icon.id.c_str());
    if (is("Title")) return g_variant_new_string(icon.title.c_str());
    if (is("Status")) return g_variant_new_string(status());
    if (is("WindowId")) return g_variant_new_int32(0);
    // Empty together with IconName, so a host is not sent to a folder that holds no file for this
    // icon.
    if (is("IconThemePath")) return g_variant_new_string(icon_file.empty() ? "" : folder().c_str());
    if (is("IconName")) return g_variant_new_string(icon_name().c_str());
    if (is("IconPixmap")) return pixmaps(icon.icon);
    if (is("OverlayIconName") || is("AttentionIconName") || is("AttentionMovieName")) return g_variant_new_string("");
    if (is("OverlayIconPixmap") || is("AttentionIconPixmap")) return no_pixmaps();
    // The fields are icon name, pixmaps, title and text; the tooltip goes in as the title and the
    // rest stays empty.
    if (is("ToolTip")) return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), icon.tooltip.c_str(), "");
    if (is("ItemIsMenu")) return g_variant_new_boolean(icon.menu_on_left_click);
    if (is("Menu")) return g_variant_new_object_path(menu_path.c_str());
    return nullptr;
  }

  // A hidden icon stays exported and registered; only its status changes, and the host decides how
  // to treat a passive item.
  const char* status() const { return icon.visible ? "Active" : "Passive"; }

  void call(const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
    const char* button = std::strcmp(method, "Activate") == 0            ? "Left"
                         : std::strcmp(method, "SecondaryActivate") == 0 ? "Middle"
                         : std::strcmp(method, "ContextMenu") == 0       ? "Right"
                                                                         : nullptr;
    gint32 x = 0, y = 0;
    // Only the three click methods carry two integers. Scroll has an integer and a string, so it
    // must not be unpacked this way.
    if (button) g_variant_get(parameters, "(ii)", &x, &y);
    // Answered before the callbacks run, so the host doesn't wait for them. The call takes over
    // the invocation, which must not be used afterwards.
    g_dbus_method_invocation_return_value(invocation, nullptr);  // Scroll is answered and otherwise ignored
    // What a click on a tray icon means everywhere: the app's window comes to the front.
    if (button && std::strcmp(button, "Left") == 0 && owner->do_role_) owner->do_role_("present");
    if (button && owner->clicked_) owner->clicked_(TrayClick{icon.id, button, PhysicalPosition{x, y}});
  }

  // An entry with a role is carried out by the shell and is not reported as a choice, even when no
  // role handler is set.
  void chosen(const NativeMenuItem& item, std::optional<bool> checked) {
    if (!item.role.empty()) {
      if (owner->do_role_) owner->do_role_(item.role);
      return;
    }
    if (owner->chosen_) owner->chosen_(icon.id, item.id, checked);
  }

  // Takes over parameters in either case: emitting consumes the floating value, and an unpublished
  // item has to release it itself. The null destination sends the signal to every listener.
  void signal(const char* name, GVariant* parameters = nullptr) {
    if (connection)
      g_dbus_connection_emit_signal(connection, nullptr, path.c_str(), kItemInterface, name, parameters, nullptr);
    else if (parameters)
      drop_floating(parameters);  // nobody to send it to
  }

  static const GDBusInterfaceVTable kVTable;
};

// The user data is the Item given at registration. There is no setter, as the properties are all
// declared read-only.
const GDBusInterfaceVTable StatusNotifierTray::Item::kVTable = {
    [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
       GDBusMethodInvocation* invocation,
       gpointer item) { guarded([&] { static_cast<Item*>(item)->call(method, parameters, invocation); }); },
    [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError** error,
       gpointer item) -> GVariant* {
      GVariant* value = static_cast<Item*>(item)->property(name);
      // GDBus expects an error to be set whenever a getter returns null.
      if (!value) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
      return value;
    },
    nullptr,
    {},
};

namespace {

// Opens a private connection instead of GLib's shared one, because disconnect() closes it to make
// icons vanish, which would cut off other users of a shared connection.
Result<GObjectPtr<GDBusConnection>> session_connection() {
  ErrorPtr error;
  const TextPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, out(error)));
  if (!address) return fail("no tray host is running: no session bus (" + error_text(error) + ")");
  GObjectPtr<GDBusConnection> connection(
      g_dbus_connection_new_for_address_sync(address.get(),
                                             GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                             nullptr, nullptr, out(error)));
  if (!connection) return fail("no tray host is running: the session bus is unreachable (" + error_text(error) + ")");
  // Losing the bus should cost the tray icons, not end the whole app.
  g_dbus_connection_set_exit_on_close(connection.get(), FALSE);
  return connection;
}

// Blocks until the bus answers or the timeout passes. A floating parameters value is consumed by
// the call.
Result<VariantPtr> bus_call(GDBusConnection* connection, const char* method, GVariant* parameters) {
  ErrorPtr error;
  VariantPtr reply(g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                               "org.freedesktop.DBus", method, parameters, nullptr,
                                               G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs, nullptr, out(error)));
  if (!reply) return fail("the session bus refused " + std::string(method) + ": " + error_text(error));
  return reply;
}

}  // namespace

// Only composes the folder's name; the folder is created when the first icon file needs it. The
// process id keeps two runs with one identifier apart.
StatusNotifierTray::StatusNotifierTray(std::string_view identifier, DoRole do_role)
    : icon_folder_(std::string(g_get_user_runtime_dir()) + "/" + std::string(identifier) + "-tray-" +
                   std::to_string(getpid())),
      do_role_(std::move(do_role)) {}

StatusNotifierTray::~StatusNotifierTray() { remove_all(); }

void StatusNotifierTray::remove_all() {
  // The pending idle call holds a bare pointer to this tray, so it must be cancelled before the
  // tray can go.
  if (rehoming_) g_source_remove(std::exchange(rehoming_, 0));
  // Items go before the connection because their destructors unregister through it, and before the
  // folder because they delete the files in it.
  items_.clear();
  disconnect();
  g_rmdir(icon_folder_.c_str());  // only when empty: never anything but our own files
}

// Does nothing when already connected. The watch reports from the main loop, after this returns,
// so callers can still publish items before on_watcher_appeared walks the list.
Result<void> StatusNotifierTray::connect() {
  if (connection_) return {};
  auto connection = session_connection();
  if (!connection) return std::unexpected(connection.error());
  connection_ = std::move(*connection);
  watcher_watch_ = g_bus_watch_name_on_connection(connection_.get(), kWatcher, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                  on_watcher_appeared, on_watcher_vanished, this, nullptr);
  return {};
}

// Keeps the items themselves, so rehome() can publish them again. The watch ends first, and
// objects are withdrawn while the connection is still there.
void StatusNotifierTray::disconnect() {
  if (watcher_watch_) g_bus_unwatch_name(watcher_watch_);
  watcher_watch_ = 0;
  watcher_owner_.clear();
  for (auto& [id, item] : items_) item->unpublish();
  // Closing takes the connection's name off the bus, and with it every icon
  // it carried from every host.
  if (connection_) g_dbus_connection_close(connection_.get(), nullptr, nullptr, nullptr);
  connection_.reset();
}

// Also runs after rehome() has connected anew, which is how moved icons reach the watcher without
// being registered there explicitly.
void StatusNotifierTray::on_watcher_appeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer tray) {
  auto* self = static_cast<StatusNotifierTray*>(tray);
  self->watcher_owner_ = owner;
  for (const auto& [id, item] : self->items_) self->register_with_watcher(*item);
}

void StatusNotifierTray::on_watcher_vanished(GDBusConnection*, const gchar*, gpointer tray) {
  static_cast<StatusNotifierTray*>(tray)->watcher_owner_.clear();
}

// By object path: the host pairs it with this connection's unique name.
void StatusNotifierTray::register_with_watcher(const Item& item) const {
  // Either the watcher isn't known yet, in which case its appearance triggers the registration, or
  // the item isn't on the bus.
  if (watcher_owner_.empty() || !item.connection) return;
  // Sent without waiting. The reply handler gets no pointer to the tray or item, so it may run
  // after either is gone.
  g_dbus_connection_call(
      connection_.get(), watcher_owner_.c_str(), "/StatusNotifierWatcher", kWatcher, "RegisterStatusNotifierItem",
      g_variant_new("(s)", item.path.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) {
        ErrorPtr error;
        if (!VariantPtr(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, out(error))))
          std::fprintf(stderr, "the tray host refused a tray icon: %s\n", error_text(error).c_str());
      },
      nullptr);
}

Result<void> StatusNotifierTray::add(const TrayIcon& icon) {
  if (items_.contains(icon.id)) return fail("a tray icon with the id " + icon.id + " already exists");
  if (auto connected = connect(); !connected) return connected;
  // Asks the bus directly, since watcher_owner_ is filled only from the main loop and is still
  // empty right after the first connect().
  auto has_watcher = bus_call(connection_.get(), "NameHasOwner", g_variant_new("(s)", kWatcher));
  if (!has_watcher) return std::unexpected(has_watcher.error());
  gboolean present = FALSE;
  g_variant_get(has_watcher->get(), "(b)", &present);
  if (!present) {
    // The connection is given up only if no other icon depends on it.
    if (items_.empty()) disconnect();
    return fail("no tray host is running: nothing on the session bus answers as org.kde.StatusNotifierWatcher");
  }

  auto item = std::make_unique<Item>(this, icon, ++next_number_);
  // On failure the item is destroyed on return, which withdraws whatever was already exported; its
  // number is not used again.
  if (auto published = item->publish(connection_.get()); !published) return published;
  item->menu.set_items(icon.menu);
  item->write_icon_file();
  register_with_watcher(*item);  // else the watcher learns it when it appears
  items_.emplace(icon.id, std::move(item));
  return {};
}

Result<void> StatusNotifierTray::update(const TrayIcon& icon) {
  const auto found = items_.find(icon.id);
  if (found == items_.end()) return fail("no tray icon with the id " + icon.id);
  Item& item = *found->second;
  // The new state is in place before any signal goes out, because hosts answer a signal by reading
  // the properties again.
  const TrayIcon before = std::exchange(item.icon, icon);
  // Images are compared by pointer, so a new image with equal pixels still counts as a change. The
  // file is written before NewIcon so that the name read next already exists.
  if (before.icon != icon.icon || before.icon_folder != icon.icon_folder) {
    item.write_icon_file();
    item.signal("NewIcon");
  }
  if (before.tooltip != icon.tooltip) item.signal("NewToolTip");
  if (before.title != icon.title) item.signal("NewTitle");
  if (before.visible != icon.visible) item.signal("NewStatus", g_variant_new("(s)", item.status()));
  if (before.menu != icon.menu) item.menu.set_items(icon.menu);
  return {};
}

// The host lets go of the removed icon only when the name it came with leaves
// the bus: the icons that stay move to a fresh connection, and the old one closes.
void StatusNotifierTray::remove(std::string_view id) {
  const auto found = items_.find(id);
  if (found == items_.end()) return;
  // Withdraws the object and deletes its file at once, so the same id can be added again right
  // away.
  items_.erase(found);
  // Three removals in one turn schedule a single move, since the id stays set until rehome() runs.
  if (!rehoming_) rehoming_ = g_idle_add(&StatusNotifierTray::rehome, this);
}

gboolean StatusNotifierTray::rehome(gpointer tray) {
  auto& self = *static_cast<StatusNotifierTray*>(tray);
  // Cleared first because this source ends on return, and remove_all() must not try to cancel an
  // id that is gone.
  self.rehoming_ = 0;
  self.disconnect();
  // With no icons left the tray stays disconnected until the next add().
  if (self.items_.empty() || !self.connect()) return G_SOURCE_REMOVE;
  // Paths stay the same and only the bus name changes. One item that fails is logged and doesn't
  // hold up the others.
  for (auto& [key, item] : self.items_)
    if (auto published = item->publish(self.connection_.get()); !published)
      std::fprintf(stderr, "%s\n", published.error().text.c_str());
  return G_SOURCE_REMOVE;
}

}  // namespace zorva::shell::linux
