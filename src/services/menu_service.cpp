#include "services/menu_service.h"

#include <charconv>
#include <limits>
#include <map>

#include "common/try.h"
#include "ipc/json_writer.h"
#include "services/app_link.h"
#include "services/json_options.h"
#include "services/image_service.h"
#include "services/menu_handles.h"
#include "services/page_handles.h"

namespace zorva::services {
namespace {

using ipc::Reply, ipc::Request;

// What the service keeps beside the resource table. Main thread only.
struct Menus {
  std::shared_ptr<const shell::AppLink> link;
  std::shared_ptr<const MenuChanges> changes;
  std::map<const MenuNode*, ipc::ResourceId> rids;                // every node's handle
  std::map<std::string, std::shared_ptr<MenuNode>> window_menus;  // the menu bar of each window
  std::uint64_t next_id = 1;
  bool listening = false;
};

std::string describe(const Menus& menus, const MenuNode& node) {
  const auto rid = menus.rids.find(&node);
  return "{\"rid\":" + std::to_string(rid == menus.rids.end() ? 0 : rid->second) + ",\"id\":" + json::quoted(node.id) +
         ",\"kind\":" + json::quoted(menu_kind_name(node.kind)) + "}";
}

Result<std::string> keep(Menus& menus, Request& request, std::shared_ptr<MenuNode> node) {
  const MenuNode* raw = node.get();
  ZORVA_TRY(menus.rids[raw], keep_for_page(request, std::make_unique<MenuResource>(std::move(node))));
  return describe(menus, *raw);
}

// The window menus shown again after a change, so they stay current.
void show_window_menus(const Menus& menus) {
  if (!menus.link->app) return;
  for (const auto& [window, menu] : menus.window_menus)
    (void)menus.link->app->menus().set_menu_bar(window, native_menu(menu->children));
}

// Sends activations to the page (once, when the first menu is shown).
void listen(Menus& menus, shell::App& app) {
  if (std::exchange(menus.listening, true)) return;
  app.menus().on_activated([&menus, &app](std::string_view window, std::string_view id, std::optional<bool> checked) {
    std::string payload = "{\"id\":" + json::quoted(id);
    if (checked) {
      payload += ",\"checked\":" + json_bool(*checked);
      for (const auto& [node, rid] : menus.rids)
        if (node->id == id) const_cast<MenuNode*>(node)->checked = *checked;
      menus.changes->changed();
    }
    (void)app.handle().emit_to(window, kMenuEvent, payload + "}");
  });
}

// The handles in the JSON list `json` as nodes that may go into `parent`.
Result<std::vector<std::shared_ptr<MenuNode>>> children_from(Request& request, const MenuNode& parent,
                                                             const std::optional<std::string>& json) {
  std::vector<std::shared_ptr<MenuNode>> out;
  if (!json || *json == "null") return out;
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  simdjson::dom::array list;
  if (parser.parse(simdjson::padded_string(*json)).get(root) || root.get_array().get(list))
    return fail("`items` must be a list of handles");
  for (const auto entry : list) {
    std::int64_t rid = 0;
    if (entry.get_int64().get(rid) || rid < 0) return fail("`items` must be a list of handles");
    ZORVA_TRY(auto resource,
              request.context.resources->get(request.context.webview, static_cast<ipc::ResourceId>(rid)));
    auto child = std::dynamic_pointer_cast<MenuResource>(resource);
    if (!child) return fail("resource id " + std::to_string(rid) + " is not a menu item");
    ZORVA_TRY_VOID(check_insertion(parent, *child->node));
    out.push_back(child->node);
  }
  ZORVA_TRY_VOID(check_room(parent, out.size()));
  return out;
}

// The image handle in `json` (null: none).
Result<std::shared_ptr<const shell::RgbaImage>> icon_argument(Request& request, std::string_view json) {
  if (json == "null") return nullptr;
  std::int64_t rid = -1;
  const auto [end, error] = std::from_chars(json.data(), json.data() + json.size(), rid);
  if (error != std::errc() || end != json.data() + json.size()) return malformed("icon", "an image handle");
  ZORVA_TRY(const auto image, page_handle<ImageResource>(request, rid, "an image"));
  return image->image;
}

Result<std::shared_ptr<MenuNode>> make_node(Menus& menus, Request& request, MenuKind kind, const JsonOptions& options) {
  auto node = std::make_shared<MenuNode>(MenuNode{.kind = kind});
  ZORVA_TRY(const auto id, options.text("id"));
  node->id = id ? *id : "menu-item-" + std::to_string(menus.next_id++);
  ZORVA_TRY(const auto text, options.text("text"));
  node->text = text.value_or("");
  ZORVA_TRY(node->enabled, options.flag("enabled", true));
  ZORVA_TRY(node->checked, options.flag("checked", false));
  ZORVA_TRY(const auto accelerator, options.text("accelerator"));
  if (accelerator) {
    ZORVA_TRY_VOID(parse_accelerator(*accelerator));
    node->accelerator = accelerator;
  }
  if (const auto icon = options.member("icon"); icon && kind == MenuKind::icon) {
    ZORVA_TRY(node->icon, icon_argument(request, std::string(simdjson::minify(*icon))));
  }
  ZORVA_TRY(const auto item, options.text("item"));
  if (kind == MenuKind::predefined) {
    ZORVA_TRY(node->predefined, predefined_item(item.value_or("Separator")));
  }
  if (const auto items = options.member("items")) {
    ZORVA_TRY(node->children, children_from(request, *node, std::string(simdjson::minify(*items))));
  }
  return node;
}

// The handles in `items` as nodes that may go into `parent`.
Result<std::vector<std::shared_ptr<MenuNode>>> items_for(Request& request, const MenuNode& parent) {
  ZORVA_TRY(const auto json, request.args.json_value("items"));
  return children_from(request, parent, json);
}

}  // namespace

ipc::Service menu_service(std::shared_ptr<const shell::AppLink> link, std::shared_ptr<MenuChanges> changes) {
  auto menus = std::make_shared<Menus>();
  menus->link = std::move(link);
  menus->changes = changes;
  changes->subscribe([weak = std::weak_ptr<Menus>(menus)] {
    if (const auto held = weak.lock()) show_window_menus(*held);
  });
  using Form = ipc::Answer::Form;
  // A command that leaves the menus as they were.
  const auto query = [menus](std::string_view name, std::function<Result<std::string>(Menus&, Request&)> run) {
    return ipc::Command{name, Form::json,
                        [menus, run = std::move(run)](Request& request) -> Reply { return run(*menus, request); }};
  };
  // A command that changes a menu: wherever menus are shown, they are shown anew.
  const auto command = [menus](std::string_view name, std::function<Result<std::string>(Menus&, Request&)> run) {
    return ipc::Command{name, Form::json, [menus, run = std::move(run)](Request& request) -> Reply {
                          auto answer = run(*menus, request);
                          if (answer) menus->changes->changed();
                          return answer;
                        }};
  };
  const auto put = [](std::string_view where) {
    return [where](Menus&, Request& request) -> Result<std::string> {
      ZORVA_TRY(const auto parent, menu_argument(request));
      ZORVA_TRY(auto items, items_for(request, *parent));
      std::size_t at = where == "prepend" ? 0 : parent->children.size();
      if (where == "insert") {
        ZORVA_TRY(const std::int64_t position, request.args.integer("position"));
        if (position < 0 || static_cast<std::size_t>(position) > parent->children.size())
          return fail("position " + std::to_string(position) + " is outside the menu (0 to " +
                      std::to_string(parent->children.size()) + ")");
        at = static_cast<std::size_t>(position);
      }
      parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(at), items.begin(), items.end());
      return std::string("null");
    };
  };
  // Shows the menu as the calling window's menu bar (`every_window`: all windows').
  const auto menu_bar_of = [](bool every_window) {
    return [every_window](Menus& menus, Request& request) -> Result<std::string> {
      ZORVA_TRY(const auto menu, menu_argument(request));
      ZORVA_TRY(shell::App * app, running_app(*menus.link));
      listen(menus, *app);
      if (!every_window) {
        menus.window_menus[std::string(request.context.window)] = menu;
      } else {
        for (const std::string& window : app->window_labels()) menus.window_menus[window] = menu;
      }
      return std::string("null");
    };
  };
  const auto field = [](auto get) {
    return [get](Menus&, Request& request) -> Result<std::string> {
      ZORVA_TRY(const auto node, menu_argument(request));
      return get(*node);
    };
  };
  return {"menu",
          {
              query("new",
                    [](Menus& menus, Request& request) -> Result<std::string> {
                      ZORVA_TRY(const std::string kind_name, request.args.text("kind", ipc::kWantedString));
                      ZORVA_TRY(const MenuKind kind, menu_kind(kind_name));
                      ZORVA_TRY(const auto options_json, request.args.json_value("options"));
                      auto options = JsonOptions::parse(options_json);
                      if (!options) return fail("invalid args `options` for command `new`: " + options.error().text);
                      auto node = make_node(menus, request, kind, *options);
                      if (!node) return fail("invalid args `options` for command `new`: " + node.error().text);
                      return keep(menus, request, std::move(*node));
                    }),
              command("append", put("append")),
              command("prepend", put("prepend")),
              command("insert", put("insert")),
              command("remove",
                      [](Menus&, Request& request) -> Result<std::string> {
                        ZORVA_TRY(const auto parent, menu_argument(request));
                        ZORVA_TRY(const auto item, menu_argument(request, "item"));
                        const auto found = std::ranges::find(parent->children, item);
                        if (found == parent->children.end()) return fail("the item is not in this menu");
                        parent->children.erase(found);
                        return std::string("null");
                      }),
              command("remove_at",
                      [](Menus& menus, Request& request) -> Result<std::string> {
                        ZORVA_TRY(const auto parent, menu_argument(request));
                        ZORVA_TRY(const std::int64_t position, request.args.integer("position"));
                        if (position < 0 || static_cast<std::size_t>(position) >= parent->children.size())
                          return std::string("null");
                        const auto removed = parent->children[static_cast<std::size_t>(position)];
                        parent->children.erase(parent->children.begin() + position);
                        return describe(menus, *removed);
                      }),
              query("items",
                    [](Menus& menus, Request& request) -> Result<std::string> {
                      ZORVA_TRY(const auto parent, menu_argument(request));
                      std::string out = "[";
                      for (const auto& child : parent->children)
                        out += (out.size() > 1 ? "," : "") + describe(menus, *child);
                      return out + "]";
                    }),
              query("get",
                    [](Menus& menus, Request& request) -> Result<std::string> {
                      ZORVA_TRY(const auto parent, menu_argument(request));
                      ZORVA_TRY(const std::string id, request.args.text("id", ipc::kWantedString));
                      for (const auto& child : parent->children)
                        if (auto found = find_by_id(child, id)) return describe(menus, *found);
                      return std::string("null");
                    }),
              query("text", field([](MenuNode& node) -> Result<std::string> { return json::quoted(node.text); })),
              command("set_text",
                      [](Menus&, Request& request) -> Result<std::string> {
                        ZORVA_TRY(const auto node, menu_argument(request));
                        ZORVA_TRY(node->text, request.args.text("text", ipc::kWantedString));
                        return std::string("null");
                      }),
              query("is_enabled", field([](MenuNode& node) -> Result<std::string> { return json_bool(node.enabled); })),
              command("set_enabled",
                      [](Menus&, Request& request) -> Result<std::string> {
                        ZORVA_TRY(const auto node, menu_argument(request));
                        ZORVA_TRY(node->enabled, flag_argument(request, "enabled"));
                        return std::string("null");
                      }),
              query("is_checked", field([](MenuNode& node) -> Result<std::string> { return json_bool(node.checked); })),
              command("set_checked",
                      [](Menus&, Request& request) -> Result<std::string> {
                        ZORVA_TRY(const auto node, menu_argument(request));
                        if (node->kind != MenuKind::check) return fail("only a check item can be checked");
                        ZORVA_TRY(node->checked, flag_argument(request, "checked"));
                        return std::string("null");
                      }),
              command("set_accelerator",
                      [](Menus&, Request& request) -> Result<std::string> {
                        ZORVA_TRY(const auto node, menu_argument(request));
                        ZORVA_TRY(const auto accelerator, request.args.optional_text("accelerator"));
                        if (accelerator) ZORVA_TRY_VOID(parse_accelerator(*accelerator));
                        node->accelerator = accelerator;
                        return std::string("null");
                      }),
              command("set_icon",
                      [](Menus&, Request& request) -> Result<std::string> {
                        ZORVA_TRY(const auto node, menu_argument(request));
                        if (node->kind != MenuKind::icon) return fail("only an icon item has an icon");
                        ZORVA_TRY(const auto icon, request.args.json_value("icon"));
                        ZORVA_TRY(node->icon, icon_argument(request, icon.value_or("null")));
                        return std::string("null");
                      }),
              query("create_default",
                    [](Menus& menus, Request& request) -> Result<std::string> {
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
                          submenu("_Edit", {predefined(undo), predefined(redo), predefined(separator), predefined(cut),
                                            predefined(copy), predefined(paste), predefined(select_all)}),
                          submenu("_View", {predefined(fullscreen)}),
                          submenu("_Window", {predefined(minimize), predefined(maximize)}),
                          submenu("_Help", {predefined(about)}),
                      };
                      for (auto& sub : menu->children) sub->id = "menu-item-" + std::to_string(menus.next_id++);
                      return keep(menus, request, std::move(menu));
                    }),
              query("popup",
                    [](Menus& menus, Request& request) -> Result<std::string> {
                      ZORVA_TRY(const auto menu, menu_argument(request));
                      ZORVA_TRY(shell::App * app, running_app(*menus.link));
                      listen(menus, *app);
                      ZORVA_TRY(const auto at, request.args.json_value("at"));
                      std::optional<shell::PhysicalPosition> position;
                      if (at && *at != "null") {
                        auto options = JsonOptions::parse(*at);
                        if (!options) return fail("`at` must be {x, y}");
                        auto x = options->integer("x"), y = options->integer("y");
                        if (!x || !y || !*x || !*y) return fail("`at` must be {x, y}");
                        position = shell::PhysicalPosition{**x, **y};
                      }
                      ZORVA_TRY_VOID(app->menus().popup(request.context.window, native_menu(menu->children), position));
                      return std::string("null");
                    }),
              command("set_as_window_menu", menu_bar_of(false)),
              // One window here: the application's menu is its window's menu bar.
              command("set_as_app_menu", menu_bar_of(true)),
              // macOS only: they succeed and do nothing on Linux.
              query("set_as_help_menu_for_nsapp",
                    [](Menus&, Request&) -> Result<std::string> { return std::string("null"); }),
              query("set_as_windows_menu_for_nsapp",
                    [](Menus&, Request&) -> Result<std::string> { return std::string("null"); }),
          }};
}

}  // namespace zorva::services
