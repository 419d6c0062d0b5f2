/*
 * Carries out a page's menu commands on trees of shared `MenuNode` objects and mirrors those trees
 * into native menus. A command that alters an existing tree, or picks a menu for a window's bar,
 * runs inside `changing`, which announces its success through `MenuChanges`. The service
 * subscribes to that announcement and rebuilds the recorded menu bars, so no command sets a bar
 * itself. Choices travel the other way: the callback set by `listen` records a check in the shown
 * trees, announces it and sends the window an event. `Menus` is the state they share.
 */
#include "services/menu_service.h"

#include <limits>
#include <map>

#include "common/try.h"
#include "calls/json_writer.h"
#include "services/json_options.h"
#include "services/image_service.h"
#include "services/menu_handles.h"
#include "services/page_handles.h"
#include "services/stateful_command.h"

namespace zorva::services {
namespace {

using calls::Reply, calls::Request;

// A menu a page shows, held as long as that page's session lasts.
struct Shown {
  // The page that showed the menu, not the window it is in: `end_session` compares it to decide
  // what goes.
  calls::PageRef page;
  std::shared_ptr<MenuNode> menu;
};

// What the service keeps beside the resource table. Main thread only.
struct Menus final : shell::core::SessionStore {
  Menus(shell::App& app, std::shared_ptr<const MenuChanges> changes) : app(app), changes(std::move(changes)) {}
  // A page's menu bars and last context menu go with its document.
  void end_session(const calls::PageRef& page) override {
    // An open context menu closes: a choice from it would reach the next document.
    std::erase_if(popups, [&](const auto& entry) {
      // Entries of other pages stay, even while this one's session ends.
      if (entry.second.page != page) return false;
      app.menus().close_popup(entry.first);
      return true;
    });
    // After `set_as_app_menu` one page may own the entries of several windows, so its end takes
    // the bar from each of them.
    std::erase_if(window_menus, [&](const auto& entry) {
      if (entry.second.page != page) return false;
      (void)app.menus().set_menu_bar(entry.first, std::nullopt);
      return true;
    });
  }

  shell::App& app;
  std::shared_ptr<const MenuChanges> changes;
  std::map<std::string, Shown> window_menus;  // the menu bar of each window
  // The context menu each window showed last: a choice in it arrives after
  // the page may have let go of the menu, so it is held here until the next.
  std::map<std::string, Shown> popups;
  // Numbers the ids of nodes made without one ("menu-item-1", "menu-item-2"); `make_node` and
  // `create_default` draw from the same counter.
  std::uint64_t next_id = 1;
  // Set by the first `listen` and not reset, so the activation callback is registered once.
  bool listening = false;
};

// The short form in which a node is answered to the page: its handle, id and kind. Text and state
// are asked for separately.
std::string describe(const MenuNode& node) {
  return "{\"rid\":" + std::to_string(node.handle) + ",\"id\":" + json::quoted(node.id) +
         ",\"kind\":" + json::quoted(menu_kind_name(node.kind)) + "}";
}

// Moves the node into a resource of the calling page and writes the new handle back into it. The
// reference is taken first because `node` is empty after the move, while the resource keeps the
// object itself alive.
Result<std::string> keep(Request& request, std::shared_ptr<MenuNode> node) {
  MenuNode& kept = *node;
  ZORVA_TRY(kept.handle, keep_for_page(request, std::make_unique<MenuResource>(std::move(node))));
  return describe(kept);
}

// The window menus shown again after a change, so they stay current.
void show_window_menus(const Menus& menus) {
  // Each bar is rebuilt whole from its tree. A failure in one window is dropped so that the
  // remaining windows are still refreshed.
  for (const auto& [window, shown] : menus.window_menus)
    (void)menus.app.menus().set_menu_bar(window, native_menu(shown.menu->children));
}

// Sends activations to the page (once, when the first menu is shown).
void listen(Menus& menus) {
  // `exchange` sets the flag and returns its old value, so a second call leaves here instead of
  // registering another callback.
  if (std::exchange(menus.listening, true)) return;
  menus.app.menus().on_activated([&menus](std::string_view window, std::string_view id, std::optional<bool> checked) {
    std::string payload = "{\"id\":" + json::quoted(id);
    if (checked) {
      // Only menus still shown can have been chosen from: the choice is
      // recorded in their trees, which hold every node they show.
      payload += ",\"checked\":" + json::boolean(*checked);
      // An activation names only the window, not whether the bar or the context menu was used, so
      // both records for that window are updated.
      for (const auto* shown : {&menus.window_menus, &menus.popups})
        if (const auto found = shown->find(std::string(window)); found != shown->end())
          record_check(*found->second.menu, id, *checked);
      // Announced after the trees are updated, since the rebuild reads the check state from them.
      menus.changes->changed();
    }
    (void)menus.app.handle().emit_to(window, kMenuEvent, payload + "}");
  });
}

// The handles in the list `list` (none: no items) as nodes that may go into `parent`.
Result<std::vector<std::shared_ptr<MenuNode>>> children_from(Request& request, const MenuNode& parent,
                                                             std::optional<simdjson::dom::element> list) {
  // Gathers the nodes without touching `parent`: one bad handle fails the whole call and leaves
  // the menu as it was.
  std::vector<std::shared_ptr<MenuNode>> out;
  if (!list) return out;
  simdjson::dom::array entries;
  if (list->get_array().get(entries)) return fail("`items` must be a list of handles");
  for (const auto entry : entries) {
    std::int64_t rid = 0;
    if (entry.get_int64().get(rid) || rid < 0) return fail("`items` must be a list of handles");
    ZORVA_TRY(auto resource, request.context.resources->get(request.context.page, static_cast<calls::ResourceId>(rid)));
    // The table holds resources of other kinds too, so a valid handle may still be, say, an image;
    // the cast tells them apart.
    auto child = std::dynamic_pointer_cast<MenuResource>(resource);
    if (!child) return fail("resource id " + std::to_string(rid) + " is not a menu item");
    ZORVA_TRY_VOID(check_insertion(parent, *child->node));
    out.push_back(child->node);
  }
  // Counts the list as a whole against what the parent already holds: with 248 items there, two
  // more fit the limit of 250 and three are refused.
  ZORVA_TRY_VOID(check_room(parent, out.size()));
  return out;
}

// The image handle in `icon` (none: no icon).
Result<std::shared_ptr<const shell::RgbaImage>> icon_argument(Request& request,
                                                              std::optional<simdjson::dom::element> icon) {
  // A missing icon is a success with a null image, which is how `set_icon` clears one.
  if (!icon) return nullptr;
  std::int64_t rid = -1;
  if (icon->get_int64().get(rid)) return malformed("icon", "an image handle");
  ZORVA_TRY(const auto image, page_handle<ImageResource>(request, rid, "an image"));
  return image->image;
}

// Reduces an optional parsed argument to its optional root element, the form that `children_from`
// and `icon_argument` share with `JsonOptions::member`.
std::optional<simdjson::dom::element> root_of(const std::optional<calls::JsonTree>& tree) {
  if (!tree) return std::nullopt;
  return tree->root;
}

// Builds a node from the page's options; the first option that does not fit ends the call, and the
// half-built node goes with it. The kind is set at once because the check on the children depends
// on it.
Result<std::shared_ptr<MenuNode>> make_node(Menus& menus, Request& request, MenuKind kind, const JsonOptions& options) {
  auto node = std::make_shared<MenuNode>(MenuNode{.kind = kind});
  ZORVA_TRY(const auto id, options.text("id"));
  // The counter moves only when the page gave no id.
  node->id = id ? *id : "menu-item-" + std::to_string(menus.next_id++);
  ZORVA_TRY(const auto text, options.text("text"));
  node->text = text.value_or("");
  ZORVA_TRY(node->enabled, options.flag("enabled", true));
  ZORVA_TRY(node->checked, options.flag("checked", false));
  ZORVA_TRY(const auto accelerator, options.text("accelerator"));
  if (accelerator) {
    // Parsed only to refuse a bad accelerator now; the node keeps the text as the page wrote it.
    ZORVA_TRY_VOID(parse_accelerator(*accelerator));
    node->accelerator = accelerator;
  }
  if (kind == MenuKind::icon) {
    ZORVA_TRY(node->icon, icon_argument(request, options.member("icon")));
  }
  // Read for every kind, so a value of the wrong type is refused even where it is not used; only a
  // predefined item looks the name up, with a separator as the default.
  ZORVA_TRY(const auto item, options.text("item"));
  if (kind == MenuKind::predefined) {
    ZORVA_TRY(node->predefined, predefined_item(item.value_or("Separator")));
  }
  ZORVA_TRY(node->children, children_from(request, *node, options.member("items")));
  return node;
}

// The handles in `items` as nodes that may go into `parent`.
Result<std::vector<std::shared_ptr<MenuNode>>> items_for(Request& request, const MenuNode& parent) {
  ZORVA_TRY(const auto list, request.args.tree("items"));
  return children_from(request, parent, root_of(list));
}

// Puts the handles in `items` into the menu `rid`: first, last, or at `position`.
enum class Where { start, end, position };
// Shared by `append`, `prepend` and `insert`. All arguments are checked before the one insertion,
// and the items keep the order of the list.
Result<std::string> put(Request& request, Where where) {
  ZORVA_TRY(const auto parent, menu_argument(request));
  ZORVA_TRY(auto items, items_for(request, *parent));
  std::size_t at = where == Where::start ? 0 : parent->children.size();
  if (where == Where::position) {
    ZORVA_TRY(const std::int64_t position, request.args.integer("position"));
    // The size itself is allowed and means the end: a menu of three items takes positions 0 to 3,
    // and 4 fails.
    if (position < 0 || static_cast<std::size_t>(position) > parent->children.size())
      return fail("position " + std::to_string(position) + " is outside the menu (0 to " +
                  std::to_string(parent->children.size()) + ")");
    at = static_cast<std::size_t>(position);
  }
  parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(at), items.begin(), items.end());
  return std::string("null");
}

// Shows the menu as the calling window's menu bar (`every_window`: all windows').
Result<std::string> show_as_menu_bar(Menus& menus, Request& request, bool every_window) {
  // Only records which menu belongs to which window. The bar appears through the announcement that
  // `changing` makes after this returns, so a command calling this must be registered with that
  // wrapper.
  ZORVA_TRY(const auto menu, menu_argument(request));
  listen(menus);
  if (!every_window) {
    // Replaces the window's former entry, whichever page made it.
    menus.window_menus[std::string(request.context.page.window)] = {request.context.page, menu};
  } else {
    // Covers the windows that exist at this moment; one opened later gets no entry from this call.
    for (const std::string& window : menus.app.window_labels())
      menus.window_menus[window] = {request.context.page, menu};
  }
  return std::string("null");
}

Result<std::string> new_node(Menus& menus, Request& request) {
  ZORVA_TRY(const std::string kind_name, request.args.text("kind", calls::kWantedString));
  ZORVA_TRY(const MenuKind kind, menu_kind(kind_name));
  ZORVA_TRY(const JsonOptions options, JsonOptions::read(request));
  auto node = make_node(menus, request, kind, options);
  // Reported as a fault of the `options` argument, so the page learns which argument held the bad
  // value.
  if (!node) return std::unexpected(request.args.invalid("options", node.error().text));
  return keep(request, std::move(*node));
}

Result<std::string> append(Menus&, Request& request) { return put(request, Where::end); }

Result<std::string> prepend(Menus&, Request& request) { return put(request, Where::start); }

Result<std::string> insert(Menus&, Request& request) { return put(request, Where::position); }

Result<std::string> remove(Menus&, Request& request) {
  ZORVA_TRY(const auto parent, menu_argument(request));
  ZORVA_TRY(const auto item, menu_argument(request, "item"));
  // Compares pointers, so it looks for this very node among the direct children. Another node with
  // the same id does not match, and if the node is listed twice only the first place is cleared.
  const auto found = std::ranges::find(parent->children, item);
  if (found == parent->children.end()) return fail("the item is not in this menu");
  parent->children.erase(found);
  return std::string("null");
}

Result<std::string> remove_at(Menus&, Request& request) {
  ZORVA_TRY(const auto parent, menu_argument(request));
  ZORVA_TRY(const std::int64_t position, request.args.integer("position"));
  // A position without an item answers null instead of failing, unlike `insert`; here the size
  // itself is already outside, so three items give 0 to 2.
  if (position < 0 || static_cast<std::size_t>(position) >= parent->children.size()) return std::string("null");
  // Holds the node past the erase, which may drop the last other reference to it before it is
  // described.
  const auto removed = parent->children[static_cast<std::size_t>(position)];
  parent->children.erase(parent->children.begin() + position);
  return describe(*removed);
}

Result<std::string> items(Menus&, Request& request) {
  ZORVA_TRY(const auto parent, menu_argument(request));
  std::string out = "[";
  // The opening bracket makes the length 1, so only the first item goes without a comma.
  for (const auto& child : parent->children) out += (out.size() > 1 ? "," : "") + describe(*child);
  return out + "]";
}

Result<std::string> get(Menus&, Request& request) {
  ZORVA_TRY(const auto parent, menu_argument(request));
  ZORVA_TRY(const std::string id, request.args.text("id", calls::kWantedString));
  // Starts at the children, so the menu asked is not itself a candidate. The first child whose
  // tree holds the id gives the answer.
  for (const auto& child : parent->children)
    if (auto found = find_by_id(child, id)) return describe(*found);
  return std::string("null");
}

Result<std::string> text(Menus&, Request& request) {
  ZORVA_TRY(const auto node, menu_argument(request));
  return json::quoted(node->text);
}

Result<std::string> set_text(Menus&, Request& request) {
  ZORVA_TRY(const auto node, menu_argument(request));
  ZORVA_TRY(node->text, request.args.text("text", calls::kWantedString));
  return std::string("null");
}

Result<std::string> is_enabled(Menus&, Request& request) {
  ZORVA_TRY(const auto node, menu_argument(request));
  return json::boolean(node->enabled);
}

Result<std::string> set_enabled(Menus&, Request& request) {
  ZORVA_TRY(const auto node, menu_argument(request));
  ZORVA_TRY(node->enabled, flag_argument(request, "enabled"));
  return std::string("null");
}

Result<std::string> is_checked(Menus&, Request& request) {
  ZORVA_TRY(const auto node, menu_argument(request));
  return json::boolean(node->checked);
}

Result<std::string> set_checked(Menus&, Request& request) {
  ZORVA_TRY(const auto node, menu_argument(request));
  // The `checked` option is read for every kind at creation, but afterwards only check items may
  // change it.
  if (node->kind != MenuKind::check) return fail("only a check item can be checked");
  ZORVA_TRY(node->checked, flag_argument(request, "checked"));
  return std::string("null");
}

Result<std::string> set_accelerator(Menus&, Request& request) {
  ZORVA_TRY(const auto node, menu_argument(request));
  ZORVA_TRY(const auto accelerator, request.args.optional_text("accelerator"));
  // Checked before it is stored, so a bad accelerator leaves the old one in place. Leaving the
  // argument out clears it.
  if (accelerator) ZORVA_TRY_VOID(parse_accelerator(*accelerator));
  node->accelerator = accelerator;
  return std::string("null");
}

Result<std::string> set_icon(Menus&, Request& request) {
  ZORVA_TRY(const auto node, menu_argument(request));
  if (node->kind != MenuKind::icon) return fail("only an icon item has an icon");
  ZORVA_TRY(const auto icon, request.args.tree("icon"));
  ZORVA_TRY(node->icon, icon_argument(request, root_of(icon)));
  return std::string("null");
}

Result<std::string> create_default(Menus& menus, Request& request) {
  const auto predefined = [](Predefined item) {
    return std::make_shared<MenuNode>(MenuNode{.kind = MenuKind::predefined, .predefined = item});
  };
  const auto submenu = [](std::string text, std::vector<std::shared_ptr<MenuNode>> items) {
    return std::make_shared<MenuNode>(
        MenuNode{.kind = MenuKind::submenu, .text = std::move(text), .children = std::move(items)});
  };
  using enum Predefined;
  auto menu = std::make_shared<MenuNode>(MenuNode{.kind = MenuKind::menu, .id = "default"});
  menu->children = {
      submenu("_File", {predefined(close_window), predefined(quit)}),
      submenu("_Edit", {predefined(undo), predefined(redo), predefined(separator), predefined(cut), predefined(copy),
                        predefined(paste), predefined(select_all)}),
      submenu("_View", {predefined(fullscreen)}),
      submenu("_Window", {predefined(minimize), predefined(maximize)}),
      submenu("_Help", {predefined(about)}),
  };
  // Only the submenus are numbered; the predefined entries inside them keep an empty id.
  for (auto& sub : menu->children) sub->id = "menu-item-" + std::to_string(menus.next_id++);
  return keep(request, std::move(menu));
}

Result<std::string> popup(Menus& menus, Request& request) {
  ZORVA_TRY(const auto menu, menu_argument(request));
  // Registered before the menu opens, so that a choice made in it finds the callback in place.
  listen(menus);
  ZORVA_TRY(const auto at, request.args.tree("at"));
  std::optional<shell::PhysicalPosition> position;
  if (at) {
    auto options = JsonOptions::of(*at, "at");
    if (!options) return fail("`at` must be {x, y}");
    auto x = options->integer("x"), y = options->integer("y");
    // Two layers are tested: `!x` is a value of the wrong type, `!*x` a missing one. Both
    // coordinates are needed, hence the double dereference below.
    if (!x || !y || !*x || !*y) return fail("`at` must be {x, y}");
    position = shell::PhysicalPosition{**x, **y};
  }
  ZORVA_TRY_VOID(menus.app.menus().popup(request.context.page.window, native_menu(menu->children), position));
  // Recorded only once the menu is open, so a failed popup leaves the window's earlier entry as it
  // was. Assigning here lets go of the previous context menu.
  menus.popups[std::string(request.context.page.window)] = {request.context.page, menu};
  return std::string("null");
}

Result<std::string> set_as_window_menu(Menus& menus, Request& request) {
  return show_as_menu_bar(menus, request, false);
}

// One window here: the application's menu is its window's menu bar.
Result<std::string> set_as_app_menu(Menus& menus, Request& request) { return show_as_menu_bar(menus, request, true); }

// macOS only: they do nothing on Linux, but a handle the page does not hold
// is refused as everywhere else.
Result<std::string> nothing_here(Menus&, Request& request) {
  ZORVA_TRY_VOID(menu_argument(request));
  return std::string("null");
}

// A command that changes a menu: wherever menus are shown, they are shown anew.
template <Result<std::string> (*run)(Menus&, Request&)>
Result<std::string> changing(Menus& menus, Request& request) {
  // A failed command announces nothing. A successful one announces even if it altered nothing,
  // such as `remove_at` outside the menu.
  auto answer = run(menus, request);
  if (answer) menus.changes->changed();
  return answer;
}

}  // namespace

calls::Service menu_service(shell::App& app, std::shared_ptr<MenuChanges> changes) {
  auto menus = std::make_shared<Menus>(app, changes);
  // Registers the state as a session store, through which `end_session` is called.
  app.core().keep_with_sessions(menus);
  // Held weakly because `Menus` owns a reference to `changes`: a strong one in the subscription
  // would make the two keep each other alive.
  changes->subscribe([weak = std::weak_ptr<Menus>(menus)] {
    if (const auto held = weak.lock()) show_window_menus(*held);
  });
  return {"menu",
          {
              stateful(menus, "new", new_node),
              stateful(menus, "append", changing<append>),
              stateful(menus, "prepend", changing<prepend>),
              stateful(menus, "insert", changing<insert>),
              stateful(menus, "remove", changing<remove>),
              stateful(menus, "remove_at", changing<remove_at>),
              stateful(menus, "items", items),
              stateful(menus, "get", get),
              stateful(menus, "text", text),
              stateful(menus, "set_text", changing<set_text>),
              stateful(menus, "is_enabled", is_enabled),
              stateful(menus, "set_enabled", changing<set_enabled>),
              stateful(menus, "is_checked", is_checked),
              stateful(menus, "set_checked", changing<set_checked>),
              stateful(menus, "set_accelerator", changing<set_accelerator>),
              stateful(menus, "set_icon", changing<set_icon>),
              stateful(menus, "create_default", create_default),
              stateful(menus, "popup", popup),
              stateful(menus, "set_as_window_menu", changing<set_as_window_menu>),
              stateful(menus, "set_as_app_menu", changing<set_as_app_menu>),
              stateful(menus, "set_as_help_menu_for_nsapp", nothing_here),
              stateful(menus, "set_as_windows_menu_for_nsapp", nothing_here),
          }};
}

}  // namespace zorva::services
