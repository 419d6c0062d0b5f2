/*
 * Keeps a page's tray icons in step with the native tray. `create` ties each icon to a resource
 * handle, and dropping that handle removes the icon through `forget`. Setters go through `setter`,
 * which finds the icon by handle, changes its `TrayState` and shows it again. Changes to menus
 * arrive through `MenuChanges` and redraw the icons that have a menu, while clicks and choices
 * leave as events. `Trays` is the shared state, and id and serial together decide whether a handle
 * still means the icon now listed.
 */
#include "services/tray_service.h"

#include <fcntl.h>

#include <map>

#include "common/try.h"
#include "files/rooted_open.h"
#include "calls/json_writer.h"
#include "services/fs_path.h"
#include "services/image_service.h"
#include "services/json_options.h"
#include "services/page_handles.h"
#include "services/stateful_command.h"

namespace zorva::services {
namespace {

using calls::Reply, calls::Request;

// One icon as the page set it up. `serial` tells it apart from a later icon
// with the same id.
struct TrayState {
  // What the native tray is given. Its menu is a converted copy, made anew from `menu` by `show`.
  shell::TrayIcon shown;
  // The page's own tree, shared so that it stays usable after the page closes the menu's handle;
  // null means no menu.
  std::shared_ptr<MenuNode> menu;
  calls::ResourceId rid = 0;
  std::uint64_t serial = 0;
};

// What the service keeps. Main thread only. Icons and the tray's callbacks
// hold it weakly: they may outlive the service.
struct Trays : std::enable_shared_from_this<Trays> {
  Trays(shell::App& app, std::shared_ptr<MenuChanges> changes, std::shared_ptr<const shell::FileScope> scope)
      : app(app), changes(std::move(changes)), scope(std::move(scope)) {}
  shell::App& app;
  std::shared_ptr<MenuChanges> changes;
  std::shared_ptr<const shell::FileScope> scope;
  // `std::less<>` allows lookups by `string_view`, as the menu callback does with the tray's id.
  std::map<std::string, TrayState, std::less<>> icons;
  // Rises with every attempt to create an icon, failed ones included, so a serial is not used
  // twice.
  std::uint64_t next_serial = 1;
  bool listening = false;
};

// Removes the icon only if it is still the one meant. If "a" with serial 1 was replaced by "a"
// with serial 2, a late call for 1 does nothing, and neither does a repeated call. `id` must not
// refer into the entry, which is erased before the id is used again.
void forget(Trays& trays, const std::string& id, std::uint64_t serial) {
  const auto found = trays.icons.find(id);
  if (found == trays.icons.end() || found->second.serial != serial) return;
  trays.icons.erase(found);
  trays.app.tray().remove(id);
}

// The icon goes with its handle (closed, or its page gone).
struct TrayResource final : calls::Resource {
  TrayResource(std::weak_ptr<Trays> trays, std::string id, std::uint64_t serial)
      : trays(std::move(trays)), id(std::move(id)), serial(serial) {}
  ~TrayResource() override {
    // Once the service is gone there is nothing left to update, and the lock comes back empty.
    if (const auto held = trays.lock()) forget(*held, id, serial);
  }
  std::weak_ptr<Trays> trays;
  const std::string id;
  const std::uint64_t serial;
};

std::string describe(const TrayState& state) {
  return "{\"rid\":" + std::to_string(state.rid) + ",\"id\":" + json::quoted(state.shown.id) + "}";
}

Result<void> show(Trays& trays, TrayState& state) {
  // Without a menu an empty list is set, which replaces entries left from an earlier one.
  state.shown.menu = state.menu ? native_menu(state.menu->children) : std::vector<shell::NativeMenuItem>{};
  return trays.app.tray().update(state.shown);
}

// The page's icon named by `rid`.
Result<TrayState*> held_icon(Trays& trays, Request& request) {
  // The pointer returned leads into the map and holds until that entry is erased; adding other
  // icons does not move it.
  ZORVA_TRY(const std::int64_t rid, request.args.integer("rid"));
  ZORVA_TRY(const auto resource, page_handle<TrayResource>(request, rid, "a tray icon"));
  // The handle alone is not proof: the id may be gone from the map or belong to a newer icon,
  // which the serial reveals.
  const auto found = trays.icons.find(resource->id);
  if (found == trays.icons.end() || found->second.serial != resource->serial)
    return fail("the tray icon " + resource->id + " has been removed");
  return &found->second;
}

Result<std::shared_ptr<const shell::RgbaImage>> image_of(Request& request, std::optional<std::int64_t> rid) {
  if (!rid) return nullptr;
  ZORVA_TRY(const auto image, page_handle<ImageResource>(request, *rid, "an image"));
  return image->image;
}

Result<std::shared_ptr<MenuNode>> menu_of(Request& request, std::optional<std::int64_t> rid) {
  if (!rid) return nullptr;
  ZORVA_TRY(const auto menu, page_handle<MenuResource>(request, *rid, "a menu"));
  // Menu handles cover plain items too, but only a menu or submenu has children to show.
  if (!menu->node->holds_items()) return fail("resource id " + std::to_string(*rid) + " is not a menu");
  return menu->node;
}

// A folder for icon files (the argument `key`): one the user handed over, as
// any path the page writes to, held open from the moment the scope admitted it.
Result<shell::IconFolder> icon_folder_of(const Trays& trays, Request& request, std::string_view key,
                                         const std::optional<std::string>& text) {
  // No path gives an empty `IconFolder`, which is also how `set_temp_dir_path` takes a folder
  // back.
  if (!text) return shell::IconFolder{};
  auto path = path_from_argument(*text);
  if (!path) return std::unexpected(request.args.invalid(key, path.error().text));
  // The scope decides first, and the folder is then opened from the rooted path it returned, not
  // from the page's text.
  ZORVA_TRY(const RootedPath rooted, trays.scope->check(*path));
  // `O_PATH` gives a descriptor that only refers to the folder, without opening it for reading;
  // `O_DIRECTORY` makes anything else fail.
  auto folder = files::open_rooted(rooted, O_PATH | O_DIRECTORY);
  if (!folder)
    return fail("failed to open directory at path: " + *path + " with error: " + system_error_text(folder.error()));
  // The descriptor is shared so that copies of the icon's state use the same one, which closes
  // with the last of them.
  return shell::IconFolder{rooted.whole(), std::make_shared<const UniqueFd>(std::move(*folder))};
}

// An optional integer argument (a handle, or null for none).
Result<std::optional<std::int64_t>> optional_handle(Request& request, std::string_view key) {
  // Looked at as raw JSON first to tell "none" from a value; only a value must then be an integer,
  // so text in its place is still an error.
  ZORVA_TRY(const auto value, request.args.tree(key));
  if (!value) return std::optional<std::int64_t>();
  ZORVA_TRY(const std::int64_t rid, request.args.integer(key));
  return std::optional(rid);
}

// Clicks and menu choices reach the page (set up with the first icon).
void listen(Trays& trays) {
  if (std::exchange(trays.listening, true)) return;
  shell::App& app = trays.app;
  // Needs only the app, so it captures no service state, unlike the menu callback below.
  app.tray().on_click([&app](const shell::TrayClick& click) {
    (void)app.handle().emit(kTrayEvent,
                            "{\"id\":" + json::quoted(click.tray_id) +
                                ",\"type\":\"Click\",\"button\":" + json::quoted(click.button) +
                                ",\"buttonState\":\"Up\",\"position\":{\"x\":" + std::to_string(click.position.x) +
                                ",\"y\":" + std::to_string(click.position.y) + "}}");
  });
  app.tray().on_menu_chosen([weak = trays.weak_from_this(), &app](std::string_view tray_id, std::string_view id,
                                                                  std::optional<bool> checked) {
    std::string payload = "{\"id\":" + json::quoted(id);
    // Without the service the event still goes out, but lacks `checked`, since there is no tree to
    // record it in.
    if (const auto held = weak.lock(); held && checked) {
      payload += ",\"checked\":" + json::boolean(*checked);
      if (const auto found = held->icons.find(tray_id); found != held->icons.end() && found->second.menu)
        record_check(*found->second.menu, id, *checked);
      // Lets other places that show the same menu pick up the new check state.
      held->changes->changed();
    }
    (void)app.handle().emit(kMenuEvent, payload + "}");
  });
}

Result<std::string> create(Trays& trays, Request& request) {
  ZORVA_TRY(const JsonOptions options, JsonOptions::read(request));
  // The state stays local until the native tray has accepted the icon, so an early failure leaves
  // no entry in `icons`.
  TrayState state{.serial = trays.next_serial++};
  ZORVA_TRY(const auto id, options.text("id"));
  state.shown.id = id ? *id : "tray-icon-" + std::to_string(state.serial);
  // The map is keyed by id alone, so an id taken by one page is taken for all of them.
  if (trays.icons.contains(state.shown.id))
    return fail("a tray icon with the id " + state.shown.id + " already exists");
  ZORVA_TRY(const auto icon, options.integer("icon"));
  ZORVA_TRY(state.shown.icon, image_of(request, icon));
  ZORVA_TRY(const auto menu, options.integer("menu"));
  ZORVA_TRY(state.menu, menu_of(request, menu));
  ZORVA_TRY(const auto tooltip, options.text("tooltip"));
  state.shown.tooltip = tooltip.value_or("");
  ZORVA_TRY(const auto title, options.text("title"));
  state.shown.title = title.value_or("");
  ZORVA_TRY(state.shown.menu_on_left_click, options.flag("showMenuOnLeftClick", true));
  // Only the type is checked; the value is not used.
  ZORVA_TRY_VOID(options.flag("iconAsTemplate", false));
  ZORVA_TRY(const auto folder, options.text("tempDirPath"));
  ZORVA_TRY(state.shown.icon_folder, icon_folder_of(trays, request, "options", folder));
  if (state.menu) state.shown.menu = native_menu(state.menu->children);

  listen(trays);
  // The handle first: a page at its limit puts nothing on the bus.
  if (!request.context.resources) return fail("this page cannot hold resources");
  ZORVA_TRY(state.rid,
            request.context.resources->add_within(
                request.context.page,
                std::make_unique<TrayResource>(trays.weak_from_this(), state.shown.id, state.serial), kTrayIconsLimit));
  // On failure the handle is given back. The icon is not in the map yet, so the resource's
  // destructor finds nothing to forget.
  if (auto added = trays.app.tray().add(state.shown); !added) {
    (void)request.context.resources->close(request.context.page, state.rid);
    return std::unexpected(added.error());
  }
  // Made before the state is moved into the map on the next line.
  const std::string answer = describe(state);
  trays.icons.emplace(state.shown.id, std::move(state));
  return answer;
}

Result<std::string> get_by_id(Trays& trays, Request& request) {
  ZORVA_TRY(const std::string id, request.args.text("id", calls::kWantedString));
  const auto found = trays.icons.find(id);
  return found == trays.icons.end() ? std::string("null") : describe(found->second);
}

Result<std::string> remove_by_id(Trays& trays, Request& request) {
  ZORVA_TRY(const std::string id, request.args.text("id", calls::kWantedString));
  const auto found = trays.icons.find(id);
  if (found == trays.icons.end()) return std::string("null");
  // Copied out because closing the handle can erase the entry that `found` points to.
  const auto [rid, serial] = std::pair(found->second.rid, found->second.serial);
  // Its handle goes too (which forgets the icon), so the page has room for another.
  if (request.context.resources) (void)request.context.resources->close(request.context.page, rid);
  // Covers the case where closing did not take the icon along; if it did, the serial no longer
  // matches and this does nothing.
  forget(trays, id, serial);
  return std::string("null");
}

// The setters: each reads its argument into the icon (see `setter`).
Result<void> set_icon(Trays&, TrayState& state, Request& request) {
  ZORVA_TRY(const auto icon, optional_handle(request, "icon"));
  ZORVA_TRY(state.shown.icon, image_of(request, icon));
  return {};
}

Result<void> set_menu(Trays&, TrayState& state, Request& request) {
  ZORVA_TRY(const auto menu, optional_handle(request, "menu"));
  // Only the tree is replaced here; the native menu follows when `setter` calls `show`.
  ZORVA_TRY(state.menu, menu_of(request, menu));
  return {};
}

Result<void> set_tooltip(Trays&, TrayState& state, Request& request) {
  ZORVA_TRY(const auto tooltip, request.args.optional_text("tooltip"));
  state.shown.tooltip = tooltip.value_or("");
  return {};
}

Result<void> set_title(Trays&, TrayState& state, Request& request) {
  ZORVA_TRY(const auto title, request.args.optional_text("title"));
  state.shown.title = title.value_or("");
  return {};
}

Result<void> set_visible(Trays&, TrayState& state, Request& request) {
  ZORVA_TRY(state.shown.visible, flag_argument(request, "visible"));
  return {};
}

Result<void> set_show_menu_on_left_click(Trays&, TrayState& state, Request& request) {
  ZORVA_TRY(state.shown.menu_on_left_click, flag_argument(request, "onLeft"));
  return {};
}

Result<void> set_temp_dir_path(Trays& trays, TrayState& state, Request& request) {
  ZORVA_TRY(const auto path, request.args.optional_text("path"));
  ZORVA_TRY(state.shown.icon_folder, icon_folder_of(trays, request, "path", path));
  return {};
}

// Template icons are macOS's; the argument is still checked.
Result<void> set_icon_as_template(Trays&, TrayState&, Request& request) {
  ZORVA_TRY_VOID(flag_argument(request, "asTemplate"));
  return {};
}

// A setter: reads its argument into the page's icon `rid`, then shows the icon as it now is.
template <Result<void> (*set)(Trays&, TrayState&, Request&)>
Result<std::string> setter(Trays& trays, Request& request) {
  // Stops at the first failure, so a bad argument leaves the native icon untouched.
  ZORVA_TRY(TrayState * state, held_icon(trays, request));
  ZORVA_TRY_VOID(set(trays, *state, request));
  ZORVA_TRY_VOID(show(trays, *state));
  return std::string("null");
}

}  // namespace

const calls::PageLimit kTrayIconsLimit{[](const calls::Resource& resource) -> std::uint64_t {
                                         // Counts 1 for a tray icon and 0 for any other resource,
                                         // so files or images a page holds do not use up this
                                         // limit.
                                         return dynamic_cast<const TrayResource*>(&resource) != nullptr;
                                       },
                                       kMaxTrayIconsPerPage,
                                       [](std::uint64_t held, std::uint64_t, std::uint64_t) {
                                         return "this page already holds " + std::to_string(held) +
                                                " tray icons, the most one page may hold; remove some first";
                                       }};

calls::Service tray_service(shell::App& app, std::shared_ptr<MenuChanges> changes,
                            std::shared_ptr<const shell::FileScope> scope) {
  auto trays = std::make_shared<Trays>(app, changes, std::move(scope));
  // A tray's menu stays current as its items change.
  changes->subscribe([weak = std::weak_ptr<Trays>(trays)] {
    // Runs on any announced menu change, as it is not told which menu changed. Icons without a
    // menu are passed over, and a failed update does not stop the rest.
    if (const auto held = weak.lock())
      for (auto& [id, state] : held->icons)
        if (state.menu) (void)show(*held, state);
  });
  return {"tray",
          {
              stateful(trays, "new", create),
              stateful(trays, "get_by_id", get_by_id),
              stateful(trays, "remove_by_id", remove_by_id),
              stateful(trays, "set_icon", setter<set_icon>),
              stateful(trays, "set_menu", setter<set_menu>),
              stateful(trays, "set_tooltip", setter<set_tooltip>),
              stateful(trays, "set_title", setter<set_title>),
              stateful(trays, "set_visible", setter<set_visible>),
              stateful(trays, "set_show_menu_on_left_click", setter<set_show_menu_on_left_click>),
              stateful(trays, "set_temp_dir_path", setter<set_temp_dir_path>),
              stateful(trays, "set_icon_as_template", setter<set_icon_as_template>),
          }};
}

}  // namespace zorva::services
