/*
 * Starts a private dbus-daemon as a child process, puts its address in DBUS_SESSION_BUS_ADDRESS
 * and plays the desktop's side of the tray and notification protocols on it. The constructor
 * brings up daemon, connection, served objects and a thread running the main loop, and the app
 * must be started after that to inherit the address. Calls from the app arrive on the loop's
 * thread and are stored in lists guarded by mutex_. Calls to the app go out synchronously from the
 * test's own thread, over the same connection.
 */
#include "window/tray_host.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace zorva::test {
namespace {

// A session bus that starts no services of its own (no accessibility bus and
// the like): only what the test and the app put on it.
constexpr const char* kBusConfig =
    R"xml(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)xml";

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  </interface>
</node>)xml";

// Blocks for at most 5000 ms and turns a D-Bus error or timeout into an exception. The reply
// belongs to the caller, who must unref it, while a floating `parameters` is consumed by the call.
GVariant* call_sync(GDBusConnection* connection, const char* name, const char* path, const char* interface,
                    const char* method, GVariant* parameters) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(connection, name, path, interface, method, parameters, nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  if (!reply) {
    // The message is owned by the error, so it is copied before the error is freed.
    const std::string why = error->message;
    g_error_free(error);
    throw std::runtime_error(std::string(method) + " failed: " + why);
  }
  return reply;
}

GVariant* bus_call(GDBusConnection* connection, const char* method, GVariant* parameters) {
  return call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
                   parameters);
}

// Walks one layout node (id, properties, children) depth first. The root has depth 0 and prints
// nothing, so its entries at depth 1 get no indent and those at depth 2 get 2 * (2 - 1) = 2
// spaces.
void print_menu(GVariant* node, int depth, std::string& out) {
  gint32 id = 0;
  GVariant* properties = nullptr;
  GVariant* children = nullptr;
  // The "@" formats hand out new references, released at the end. Strings looked up with "&s"
  // point into `properties`, so that unref has to stay last.
  g_variant_get(node, "(i@a{sv}@av)", &id, &properties, &children);
  if (depth > 0) {
    std::string line(static_cast<std::size_t>(2 * (depth - 1)), ' ');
    line += std::to_string(id);
    const gchar* text = nullptr;
    if (g_variant_lookup(properties, "type", "&s", &text) && std::strcmp(text, "separator") == 0)
      line += " (separator)";
    if (g_variant_lookup(properties, "label", "&s", &text)) line += std::string(" ") + text;
    // The state stays -1 when "toggle-state" is absent or not an int32, which keeps that apart
    // from 0 and 1. A checkmark that is off prints as "[checkmark=0]".
    if (g_variant_lookup(properties, "toggle-type", "&s", &text))
      line += std::string("[") + text + "=" + std::to_string([&] {
                gint32 state = -1;
                g_variant_lookup(properties, "toggle-state", "i", &state);
                return state;
              }()) +
              "]";
    // A missing "enabled" counts as enabled, so only an explicit false is printed.
    gboolean enabled = TRUE;
    if (g_variant_lookup(properties, "enabled", "b", &enabled) && !enabled) line += " (disabled)";
    if (GVariant* shortcut = g_variant_lookup_value(properties, "shortcut", G_VARIANT_TYPE("aas"))) {
      gchar* printed = g_variant_print(shortcut, FALSE);
      line += std::string(" {") + printed + "}";
      g_free(printed);
      g_variant_unref(shortcut);
    }
    // Only the size is printed, which a test can compare with the size of the icon file.
    if (GVariant* icon = g_variant_lookup_value(properties, "icon-data", G_VARIANT_TYPE("ay"))) {
      line += " (icon " + std::to_string(g_variant_get_size(icon)) + " bytes)";
      g_variant_unref(icon);
    }
    out += line + "\n";
  }
  GVariantIter iter;
  g_variant_iter_init(&iter, children);
  while (GVariant* child = g_variant_iter_next_value(&iter)) {
    // Children come as an array of variants, so each one is unwrapped before its (id, properties,
    // children) can be read. Both the wrapper and its content are references to release.
    GVariant* inner = g_variant_get_variant(child);
    print_menu(inner, depth + 1, out);
    g_variant_unref(inner);
    g_variant_unref(child);
  }
  g_variant_unref(properties);
  g_variant_unref(children);
}

}  // namespace

// The order matters: the daemon must have printed its address before anything can connect, and the
// watcher object must be registered before its name is requested, so that an app that sees the
// name gets an answer.
TrayHost::TrayHost(bool with_watcher) {
  // A writable array, because mkstemp replaces the X's in place with the name it picked.
  char config_path[] = "/tmp/zorva-test-bus-XXXXXX";
  const int config = mkstemp(config_path);
  if (config < 0 || write(config, kBusConfig, std::strlen(kBusConfig)) < 0) throw std::runtime_error("no bus config");
  close(config);
  config_path_ = config_path;
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
  daemon_ = fork();
  // The child keeps the write end open across exec and tells the daemon its descriptor number. If
  // exec fails, _exit leaves without running the exit handlers copied from the test process.
  if (daemon_ == 0) {
    close(pipe_ends[0]);
    const std::string print = "--print-address=" + std::to_string(pipe_ends[1]);
    const std::string config_file = "--config-file=" + config_path_;
    execlp("dbus-daemon", "dbus-daemon", config_file.c_str(), "--nofork", "--nopidfile", print.c_str(), nullptr);
    _exit(127);
  }
  // With the parent's copy closed, a daemon that dies early makes read return 0. Otherwise the
  // loop below would wait forever.
  close(pipe_ends[1]);
  char buffer[512];
  std::string line;
  ssize_t got = 0;
  // One read may bring only part of the address, so pieces are joined until the newline, the end
  // of the pipe or an error.
  while (line.find('\n') == std::string::npos && (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0)
    line.append(buffer, static_cast<std::size_t>(got));
  close(pipe_ends[0]);
  if (line.find('\n') == std::string::npos)
    throw std::runtime_error("dbus-daemon did not start (is the dbus-daemon package installed?)");
  address_ = line.substr(0, line.find('\n'));
  // The flag tells a variable that was unset from one that was empty, so the destructor can
  // restore either.
  if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    had_address_ = true;
    previous_address_ = previous;
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);  // for the app this test starts

  // A context of its own lets the host answer while the test's thread is blocked in a synchronous
  // call or a sleep.
  context_ = g_main_context_new();
  loop_ = g_main_loop_new(context_, FALSE);
  GError* error = nullptr;
  connection_ =
      g_dbus_connection_new_for_address_sync(address_.c_str(),
                                             GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                             nullptr, nullptr, &error);
  if (!connection_) throw std::runtime_error(std::string("cannot reach the test bus: ") + error->message);
  static const GDBusInterfaceVTable vtable = {
      [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*, GVariant* parameters,
         GDBusMethodInvocation* invocation, gpointer self) {
        const gchar* service = nullptr;
        g_variant_get(parameters, "(&s)", &service);
        auto* host = static_cast<TrayHost*>(self);
        {
          std::lock_guard lock(host->mutex_);
          // A leading '/' means an object path, paired with the caller's unique name: "/a/b" from
          // ":1.7" is stored as {":1.7", "/a/b"}. Other text is taken as a bus name. Repeats are
          // appended too, so a renewed registration can be counted.
          host->items_.push_back(service[0] == '/' ? TrayItem{sender, service}
                                                   : TrayItem{service, "/StatusNotifierItem"});
        }
        // Sent after the item is stored, so a caller that has its reply is already in the list.
        // Null stands for an empty reply.
        g_dbus_method_invocation_return_value(invocation, nullptr);
      },
      nullptr,
      nullptr,
      {}};
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
  g_main_context_push_thread_default(context_);  // the watcher's calls are served on the host's thread
  // GDBus ties an object to the context that is thread-default at registration, not to the thread
  // that runs later, hence the push before and the pop after.
  registration_ = g_dbus_connection_register_object(connection_, "/StatusNotifierWatcher", node->interfaces[0], &vtable,
                                                    this, nullptr, nullptr);
  g_main_context_pop_thread_default(context_);
  g_dbus_node_info_unref(node);
  thread_ = std::thread([this] {
    g_main_context_push_thread_default(context_);
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  });
  if (with_watcher) own_watcher();
}

// The loop is stopped and its thread joined first, so no handler can still be using the members
// while the rest is taken down.
TrayHost::~TrayHost() {
  g_main_loop_quit(loop_);
  if (thread_.joinable()) thread_.join();
  if (connection_) {
    g_dbus_connection_unregister_object(connection_, registration_);
    if (notifications_registration_) g_dbus_connection_unregister_object(connection_, notifications_registration_);
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
  // The test keeps kill away from -1, which would signal every process the user may signal.
  // Waiting afterwards reaps the child.
  if (daemon_ > 0) {
    kill(daemon_, SIGTERM);
    waitpid(daemon_, nullptr, 0);
  }
  unlink(config_path_.c_str());
  if (had_address_) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", previous_address_.c_str(), 1);
  } else {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
}

void TrayHost::own_watcher() {
  g_variant_unref(bus_call(connection_, "RequestName", g_variant_new("(su)", kWatcherName, 4u)));
}

// Only the name goes away and returns. The object stays registered and items_ is kept, so an icon
// that registers again adds an entry: after one icon, its return is registered(2).
void TrayHost::restart_watcher() {
  g_variant_unref(bus_call(connection_, "ReleaseName", g_variant_new("(s)", kWatcherName)));
  own_watcher();
}

// Call it once per host, as the same interface cannot be registered twice at one path. As with the
// watcher, the object comes before the name.
void TrayHost::serve_notifications() {
  static constexpr const char* kXml = R"xml(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
  </interface>
</node>)xml";
  static const GDBusInterfaceVTable vtable = {
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
         GDBusMethodInvocation* invocation, gpointer self) {
        auto* host = static_cast<TrayHost*>(self);
        if (std::strcmp(method, "Notify") == 0) {
          const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr, *entry = nullptr;
          // The strings are borrowed from `parameters` and copied below. Argument 1, the id of a
          // notification to replace, is not read, so each Notify adds an entry.
          g_variant_get_child(parameters, 0, "&s", &app);
          g_variant_get_child(parameters, 2, "&s", &icon);
          g_variant_get_child(parameters, 3, "&s", &summary);
          g_variant_get_child(parameters, 4, "&s", &body);
          GVariant* hints = g_variant_get_child_value(parameters, 6);
          // `entry` stays null without a string hint of that name, and is then recorded as empty
          // text.
          g_variant_lookup(hints, "desktop-entry", "&s", &entry);
          // One lock covers both lists and the size read for the reply, so the same index in each
          // means the same notification.
          std::lock_guard lock(host->mutex_);
          host->notifications_.push_back(std::string(summary) + " | " + body);
          host->senders_.push_back(std::string(app) + " | " + icon + " | " + (entry ? entry : ""));
          g_variant_unref(hints);
          // The id is the list's size after the push: the third notification gets 3 and sits at
          // index 2.
          g_dbus_method_invocation_return_value(
              invocation, g_variant_new("(u)", static_cast<guint32>(host->notifications_.size())));
        } else if (std::strcmp(method, "GetCapabilities") == 0) {
          const gchar* capabilities[] = {"body", nullptr};
          g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
        } else if (std::strcmp(method, "GetServerInformation") == 0) {
          g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "test", "zorva", "1", "1.2"));
        } else {
          // CloseNotification ends here with an empty reply. Nothing is erased, so ids keep
          // matching positions.
          g_dbus_method_invocation_return_value(invocation, nullptr);
        }
      },
      nullptr,
      nullptr,
      {}};
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
  g_main_context_push_thread_default(context_);
  notifications_registration_ = g_dbus_connection_register_object(
      connection_, "/org/freedesktop/Notifications", node->interfaces[0], &vtable, this, nullptr, nullptr);
  g_main_context_pop_thread_default(context_);
  g_dbus_node_info_unref(node);
  g_variant_unref(
      bus_call(connection_, "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u)));
}

// Returns a copy made under the lock, since the loop's thread may append at any moment.
std::vector<std::string> TrayHost::notifications() {
  std::lock_guard lock(mutex_);
  return notifications_;
}

std::vector<std::string> TrayHost::notification_senders() {
  std::lock_guard lock(mutex_);
  return senders_;
}

// Broadcasts the signal, as the null destination names no receiver. The id is sent as given,
// without a look at the recorded list, and the flush pushes the signal out before returning.
void TrayHost::activate_notification(std::uint32_t id) {
  g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/Notifications",
                                "org.freedesktop.Notifications", "ActionInvoked",
                                g_variant_new("(us)", id, "default"), nullptr);
  g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
}

// Polls every 20 ms. `count` starts at 1, because count - 1 is the index, and entries are never
// removed, so a given count keeps naming the same registration. A deadline of zero returns nothing
// without looking.
std::optional<TrayItem> TrayHost::registered(std::size_t count, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    {
      // The lock ends with this block, before the sleep, so the handler can add items between
      // polls.
      std::lock_guard lock(mutex_);
      if (items_.size() >= count) return items_[count - 1];
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

std::string TrayHost::property(const TrayItem& item, const char* name) {
  GVariant* reply = call_sync(connection_, item.name.c_str(), item.path.c_str(), "org.freedesktop.DBus.Properties",
                              "Get", g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
  // Get wraps its result in a variant, which is unpacked first. Printing without type annotations
  // gives a string as 'text', quotes included.
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  gchar* printed = g_variant_print(value, FALSE);
  std::string text = printed;
  g_free(printed);
  g_variant_unref(value);
  g_variant_unref(reply);
  return text;
}

void TrayHost::call(const TrayItem& item, const char* method, GVariant* parameters) {
  g_variant_unref(
      call_sync(connection_, item.name.c_str(), item.path.c_str(), "org.kde.StatusNotifierItem", method, parameters));
}

// The menu is where the item's Menu property says.
static std::string menu_path(TrayHost& host, const TrayItem& item) {
  // Cuts the quotes that printing added: "'/x/Menu'" becomes "/x/Menu". Object paths cannot hold
  // characters that would need escaping.
  const std::string quoted = host.property(item, "Menu");
  return quoted.substr(1, quoted.size() - 2);
}

std::string TrayHost::menu(const TrayItem& item) {
  const gchar* every_property[] = {nullptr};
  // Asks for the tree from root 0, with -1 for no depth limit and an empty name list for all
  // properties. The path is read anew each time, which costs one more call.
  GVariant* reply = call_sync(connection_, item.name.c_str(), menu_path(*this, item).c_str(), "com.canonical.dbusmenu",
                              "GetLayout", g_variant_new("(ii^as)", 0, -1, every_property));
  // Child 0 of the reply is the layout's revision; the tree is child 1.
  GVariant* layout = g_variant_get_child_value(reply, 1);
  std::string out;
  print_menu(layout, 0, out);
  g_variant_unref(layout);
  g_variant_unref(reply);
  return out;
}

// `id` is the number that starts the entry's line in menu(), so 2 clicks "2 Mute".
void TrayHost::click_menu(const TrayItem& item, int id) {
  g_variant_unref(call_sync(connection_, item.name.c_str(), menu_path(*this, item).c_str(), "com.canonical.dbusmenu",
                            "Event", g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u)));
}

// The daemon answers this, not the owner, so it also works for a name that has gone, and for
// unique names such as ":1.7".
bool TrayHost::on_bus(const std::string& name) {
  GVariant* reply = bus_call(connection_, "NameHasOwner", g_variant_new("(s)", name.c_str()));
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

}  // namespace zorva::test
