/*
 * Offers a native menu to other processes as a com.canonical.dbusmenu object on D-Bus. set_items()
 * keeps the item tree and numbers it into entries_, where an entry's index is its id and 0 is the
 * root; layouts and properties are answered from there, and a click comes back by id and goes to
 * the chosen_ callback. The entries point into items_, so the two must be replaced together. Ids
 * hold for one layout only, which is why every set_items() raises revision_ and, once exported,
 * signals LayoutUpdated.
 */
#include "shell/linux/dbus_menu.h"

#include <cstring>

#include "shell/linux/glib_ptr.h"
#include "shell/linux/underscored.h"

namespace zorva::shell::linux {
namespace {

constexpr const char* kInterface = "com.canonical.dbusmenu";

// GDBus checks incoming calls against this text before call() sees them, so the format strings
// there must agree with the argument types here.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps"/>
      <arg type="a(ias)" name="removedProps"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg type="u" name="revision"/>
      <arg type="i" name="parent"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg type="i" name="id"/>
      <arg type="u" name="timestamp"/>
    </signal>
  </interface>
</node>)xml";

GDBusInterfaceInfo* interface_info() {
  // Parsed once and kept for the whole run.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  // The XML declares a single interface, so it is the first.
  return node->interfaces[0];
}

bool wanted(const char* const* names, const char* name) {
  if (!names || !*names) return true;  // no names: every property
  for (; *names; ++names)
    if (std::strcmp(*names, name) == 0) return true;
  return false;
}

}  // namespace

// Modifiers come first, in a fixed order, then the key as the accelerator holds it: control and
// shift with "s" give "Control", "Shift", "s".
std::vector<std::string> shortcut_keys(const Accelerator& accelerator) {
  std::vector<std::string> keys;
  if (accelerator.control) keys.emplace_back("Control");
  if (accelerator.shift) keys.emplace_back("Shift");
  if (accelerator.alt) keys.emplace_back("Alt");
  if (accelerator.super) keys.emplace_back("Super");
  keys.push_back(accelerator.key);
  return keys;
}

// The functions capture nothing and find their object through the user data, which export_at()
// sets to `this`; the registration must therefore end before the object does.
const GDBusInterfaceVTable DbusMenu::kVTable = {
    // Method calls.
    [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
       GDBusMethodInvocation* invocation,
       gpointer self) { guarded([&] { static_cast<DbusMenu*>(self)->call(method, parameters, invocation); }); },
    // Properties.
    [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError** error,
       gpointer) -> GVariant* {
      if (std::strcmp(name, "Version") == 0) return g_variant_new_uint32(3);
      if (std::strcmp(name, "TextDirection") == 0) return g_variant_new_string("ltr");
      if (std::strcmp(name, "Status") == 0) return g_variant_new_string("normal");
      if (std::strcmp(name, "IconThemePath") == 0) return g_variant_new_strv(nullptr, 0);
      // GDBus needs the error set whenever a property getter returns null.
      g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
      return nullptr;
    },
    nullptr,
    {},
};

Result<void> DbusMenu::export_at(GDBusConnection* connection, const char* path) {
  // Ends an earlier registration, whose id would otherwise be overwritten and could no longer be
  // unregistered. If the new one fails, the menu is left unexported.
  unexport();
  ErrorPtr error;
  registration_ =
      g_dbus_connection_register_object(connection, path, interface_info(), &kVTable, this, nullptr, out(error));
  // GDBus returns 0 for a failed registration, and registration_ uses the same 0 for "not
  // exported".
  if (!registration_) return fail("unable to export the tray menu: " + std::string(error ? error->message : "unknown"));
  connection_ = connection;
  path_ = path;
  return {};
}

void DbusMenu::unexport() {
  // Needs the connection, so it comes before the fields are cleared. With nothing exported this
  // method changes nothing.
  if (registration_) g_dbus_connection_unregister_object(connection_, registration_);
  registration_ = 0;
  connection_ = nullptr;
}

void DbusMenu::set_items(std::vector<NativeMenuItem> items) {
  // Moved into place before numbering, because the entries take the addresses of the items in
  // items_. Changing items_ later without numbering again would leave those pointers dangling.
  items_ = std::move(items);
  // The root entry has no item, so code that reads `item` has to allow for null at id 0.
  entries_.assign(1, Entry{nullptr, {}});
  number(items_, 0);
  ++revision_;
  // Parent 0 says that the whole layout changed. The revision goes up even while nothing is
  // exported, so a later export does not show a new layout under an old number.
  if (connection_)
    g_dbus_connection_emit_signal(connection_, nullptr, path_.c_str(), kInterface, "LayoutUpdated",
                                  g_variant_new("(ui)", revision_, 0), nullptr);
}

// Numbers depth first, a submenu before its children. For A, a submenu B holding C, and D, the ids
// are 1, 2, 3 and 4; the root's children are then 1, 2 and 4, and B's only child is 3.
void DbusMenu::number(const std::vector<NativeMenuItem>& items, int parent) {
  for (const NativeMenuItem& item : items) {
    const int id = static_cast<int>(entries_.size());
    entries_.push_back(Entry{&item, {}});
    // Looked up by index after the push_back, which may move the entries; a reference to the
    // parent taken earlier could dangle.
    entries_[static_cast<std::size_t>(parent)].children.push_back(id);
    if (item.type == NativeMenuItem::Type::submenu) number(item.children, id);
  }
}

// Returns a floating variant for the caller to take over. `id` must be a valid index, as it is not
// checked here.
GVariant* DbusMenu::properties(int id, const char* const* names) const {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  const auto add = [&](const char* name, GVariant* value) {
    if (wanted(names, name)) {
      g_variant_builder_add(&builder, "{sv}", name, value);
    } else {
      // The value was made before the filter was asked, so an unwanted one has to be released here
      // or it would leak.
      drop_floating(value);
    }
  };
  const NativeMenuItem* item = entries_[static_cast<std::size_t>(id)].item;
  using Type = NativeMenuItem::Type;
  // This property tells the other side that an entry has children. It is the only one the root
  // gets.
  if (!item || item->type == Type::submenu) add("children-display", g_variant_new_string("submenu"));
  if (!item) return g_variant_builder_end(&builder);
  if (item->type == Type::separator) {
    add("type", g_variant_new_string("separator"));
    return g_variant_builder_end(&builder);
  }
  add("label", g_variant_new_string(underscored(item->label).c_str()));
  add("enabled", g_variant_new_boolean(item->enabled));
  add("visible", g_variant_new_boolean(TRUE));
  if (item->type == Type::check) {
    add("toggle-type", g_variant_new_string("checkmark"));
    add("toggle-state", g_variant_new_int32(item->checked ? 1 : 0));
  }
  if (item->accelerator) {
    GVariantBuilder keys;
    // The property is a list of key presses, each a list of strings, so the one accelerator is
    // wrapped twice: [["Control", "s"]].
    g_variant_builder_init(&keys, G_VARIANT_TYPE("aas"));
    g_variant_builder_open(&keys, G_VARIANT_TYPE("as"));
    for (const std::string& key : shortcut_keys(*item->accelerator)) g_variant_builder_add(&keys, "s", key.c_str());
    g_variant_builder_close(&keys);
    add("shortcut", g_variant_builder_end(&keys));
  }
  // Asked before encoding, so no PNG is made for a caller that did not want it. If encoding fails,
  // the item is sent without its icon.
  if (item->icon && wanted(names, "icon-data")) {
    if (const auto png = encode_png(*item->icon)) {
      add("icon-data", g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, png->data(), png->size(), 1));
    }
  }
  return g_variant_builder_end(&builder);
}

// `depth` is the number of levels below `id` to include: 0 gives the item with an empty child
// list, 1 adds its direct children, and a negative depth is passed on unchanged and so gives the
// whole tree. An item at the limit still says that it is a submenu, through its properties.
GVariant* DbusMenu::layout(int id, int depth, const char* const* names) const {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  if (depth != 0)
    for (const int child : entries_[static_cast<std::size_t>(id)].children)
      g_variant_builder_add(&children, "v", layout(child, depth < 0 ? depth : depth - 1, names));
  // The "@" formats take over the floating results of both calls, so neither needs to be released
  // here.
  return g_variant_new("(i@a{sv}@av)", id, properties(id, names), g_variant_builder_end(&children));
}

// False only for an id that names no item, the root included. A click on a disabled item, a
// submenu or a separator returns true but chooses nothing.
bool DbusMenu::clicked(int id) {
  if (id <= 0 || static_cast<std::size_t>(id) >= entries_.size()) return false;
  // A copy: the choice may change the menu, and with it the entries.
  const NativeMenuItem item = *entries_[static_cast<std::size_t>(id)].item;
  if (!item.enabled || item.type == NativeMenuItem::Type::submenu || item.type == NativeMenuItem::Type::separator)
    return true;
  std::optional<bool> checked;
  // The callback gets the state the click asks for. The stored item keeps its old state, and the
  // menu shows the new one only after set_items() brings it.
  if (item.type == NativeMenuItem::Type::check) checked = !item.checked;
  if (chosen_) chosen_(item, checked);
  return true;
}

void DbusMenu::call(const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
  // Ids come from another process and are used as indexes, so each is checked first. The root is
  // valid here, unlike in clicked().
  const auto valid = [this](int id) { return id >= 0 && static_cast<std::size_t>(id) < entries_.size(); };
  if (std::strcmp(method, "GetLayout") == 0) {
    gint32 parent = 0, depth = -1;
    const gchar** names = nullptr;
    // "^a&s" allocates only the array and leaves the strings inside `parameters`, so one g_free is
    // enough and the names last no longer than `parameters`.
    g_variant_get(parameters, "(ii^a&s)", &parent, &depth, &names);
    const GLibPtr<const gchar*, g_free> names_owned(names);
    if (!valid(parent))
      return g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                   "no menu item %d", parent);
    return g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(u@(ia{sv}av))", revision_, layout(parent, depth, names)));
  }
  if (std::strcmp(method, "GetGroupProperties") == 0) {
    GVariant* ids = nullptr;
    const gchar** names = nullptr;
    g_variant_get(parameters, "(@ai^a&s)", &ids, &names);
    const GLibPtr<const gchar*, g_free> names_owned(names);
    const GLibPtr<GVariant, g_variant_unref> ids_owned(ids);
    gsize count = 0;
    // `list` points into `ids`, which ids_owned keeps until the reply is built.
    const auto* list = static_cast<const gint32*>(g_variant_get_fixed_array(ids, &count, sizeof(gint32)));
    GVariantBuilder out;
    g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
    // An unknown id, perhaps from an older layout, is skipped, so the rest of the group is still
    // answered.
    for (gsize i = 0; i < count; ++i)
      if (valid(list[i])) g_variant_builder_add(&out, "(i@a{sv})", list[i], properties(list[i], names));
    return g_dbus_method_invocation_return_value(invocation,
                                                 g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&out)));
  }
  if (std::strcmp(method, "GetProperty") == 0) {
    gint32 id = 0;
    const gchar* name = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &name);
    const char* names[] = {name, nullptr};
    if (valid(id)) {
      // Only the one name is asked for, so the dictionary holds at most that property. It is
      // floating, and ref_sink makes it ours to release.
      const GLibPtr<GVariant, g_variant_unref> all(g_variant_ref_sink(properties(id, names)));
      // A property the item does not have, such as "toggle-state" on an item without a check mark,
      // ends in the error below, as an unknown id does.
      if (const GLibPtr<GVariant, g_variant_unref> value{g_variant_lookup_value(all.get(), name, nullptr)})
        return g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value.get()));
    }
    return g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                 "no property %s of menu item %d", name, id);
  }
  if (std::strcmp(method, "Event") == 0) {
    gint32 id = 0;
    const gchar* event = nullptr;
    g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
    // Compared before the reply: `event` points into `parameters`, which belong to the invocation,
    // and answering gives the invocation up.
    const bool click = std::strcmp(event, "clicked") == 0;
    g_dbus_method_invocation_return_value(invocation, nullptr);  // answered before the choice can change the menu
    if (click) clicked(id);
    return;
  }
  if (std::strcmp(method, "EventGroup") == 0) {
    GVariantIter* events = nullptr;
    g_variant_get(parameters, "(a(isvu))", &events);
    std::vector<int> clicks;
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    gint32 id = 0;
    const gchar* event = nullptr;
    while (g_variant_iter_loop(events, "(i&svu)", &id, &event, nullptr, nullptr)) {
      // Unknown ids are reported back whatever their event was; for known ones, events other than
      // "clicked" are ignored.
      if (!valid(id))
        g_variant_builder_add(&errors, "i", id);
      else if (std::strcmp(event, "clicked") == 0)
        clicks.push_back(id);
    }
    g_variant_iter_free(events);
    // As with a single event, the reply goes out before any choice is made; `clicks` holds plain
    // numbers and does not need the invocation.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai)", g_variant_builder_end(&errors)));
    // If clicks 3 and 5 arrive together and choosing 3 leads to set_items(), revision_ no longer
    // equals this copy and 5 is skipped.
    const guint revision = revision_;
    for (const int click : clicks)
      if (revision_ == revision) clicked(click);  // ids of an older layout mean nothing
    return;
  }
  // No part of the menu is built on opening, so there is nothing to update first; changes are told
  // by LayoutUpdated.
  if (std::strcmp(method, "AboutToShow") == 0)
    return g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
  // Both lists are empty: no id needs an update, and none is reported as an error.
  if (std::strcmp(method, "AboutToShowGroup") == 0)
    return g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                  g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
  g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s", method);
}

}  // namespace zorva::shell::linux
