#include "shell/gtk/menus.h"

#include <webkit/webkit.h>

#include "common/texts.h"
#include "shell/linux/glib_ptr.h"
#include "shell/linux/underscored.h"
#include "shell/gtk/menu_roles.h"

namespace zorva::shell::gtk {

using namespace linux;  // the GLib layer this backend builds on

// What one pass over the items yields. It lives just while a menu is being put together: the
// widgets take their own references to the model and the actions.
struct GtkNativeMenus::Build {
  GObjectPtr<GMenu> model{g_menu_new()};
  GObjectPtr<GSimpleActionGroup> actions{g_simple_action_group_new()};
  std::vector<std::pair<std::string, std::string>> accelerators;  // (GTK accelerator, "group.action")
  // Items with an icon: GTK 4's model menus show no icon beside a label, so
  // these are widgets of our own in the model's "custom" places.
  struct IconRow {
    // The name that ties the widget to its place: the model item's "custom" attribute and the
    // child added to the menu must use the same one.
    std::string place;
    Label label;
    std::string action;
    std::shared_ptr<const RgbaImage> icon;
  };
  std::vector<IconRow> icon_rows;
};

namespace {

// GTK's text form of an accelerator: "<Control><Shift>s".
std::string gtk_accelerator(const Accelerator& keys) {
  std::string text;
  if (keys.control) text += "<Control>";
  if (keys.shift) text += "<Shift>";
  if (keys.alt) text += "<Alt>";
  if (keys.super) text += "<Super>";
  return text + keys.key;
}

// What an action does when activated.
struct ActionData {
  // These two point into the GtkNativeMenus that built the menu, so it has to outlive the actions.
  GtkNativeMenus::Activated* activated;
  GtkNativeMenus::WindowOf* window_of;
  // The window is kept by label and looked up again on activation, so an item whose window is no
  // longer found does no role.
  std::string window, id, role;
  bool check;
};

void on_activate(GSimpleAction* action, GVariant*, ActionData* data) {
  guarded([&] {
    std::optional<bool> checked;
    if (data->check) {
      const GLibPtr<GVariant, g_variant_unref> state(g_action_get_state(G_ACTION(action)));
      // The action does not flip its own state, so it is done here, before the item is reported:
      // an unchecked item becomes checked and is passed on as true. For an item without a check
      // mark `checked` stays empty.
      checked = !g_variant_get_boolean(state.get());
      g_simple_action_set_state(action, g_variant_new_boolean(*checked));
    }
    // An item with a role is done by the shell and is not reported to the application.
    if (!data->role.empty()) {
      if (GtkWebviewWindow* window = (*data->window_of)(data->window)) do_role(*window, data->role);
      return;
    }
    if (*data->activated) (*data->activated)(data->window, data->id, checked);
  });
}

void add_items(GMenu* into, const std::vector<NativeMenuItem>& items, GtkNativeMenus::Build& build,
               const std::string& group, ActionData base) {
  // Separators become section borders, since a menu model has no separator item. Items gather here
  // until close_section() appends them and starts afresh; an empty section is dropped, so A,
  // separator, separator, B gives two sections and no doubled line.
  GObjectPtr<GMenu> section(g_menu_new());
  const auto close_section = [&] {
    if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) > 0)
      g_menu_append_section(into, nullptr, G_MENU_MODEL(section.get()));
    section.reset(g_menu_new());
  };
  for (const NativeMenuItem& item : items) {
    if (item.type == NativeMenuItem::Type::separator) {
      close_section();
      continue;
    }
    if (item.type == NativeMenuItem::Type::submenu) {
      GObjectPtr<GMenu> submenu(g_menu_new());
      // The same build is passed down, so the numbering runs on through submenus: Open, a submenu
      // of A and B, then Quit become item0, item1, item2 and item3. The submenu's own row gets no
      // action.
      add_items(submenu.get(), item.children, build, group, base);
      g_menu_append_submenu(section.get(), underscored(item.label).c_str(), G_MENU_MODEL(submenu.get()));
      continue;
    }
    // One action per item, numbered in menu order (every item adds one accelerator entry).
    const std::string action_name = "item" + std::to_string(build.accelerators.size());
    const bool check = item.type == NativeMenuItem::Type::check;
    const GObjectPtr<GSimpleAction> action(
        check ? g_simple_action_new_stateful(action_name.c_str(), nullptr, g_variant_new_boolean(item.checked))
              : g_simple_action_new(action_name.c_str(), nullptr));
    g_simple_action_set_enabled(action.get(), item.enabled);
    // Each action gets its own copy of the base, filled in with this item's id and role. The
    // signal's closure owns it and destroys it along with the handler.
    auto data = std::make_unique<ActionData>(base);
    data->id = item.id;
    data->role = item.role;
    data->check = check;
    g_signal_connect_data(action.get(), "activate", G_CALLBACK(on_activate), hand_over(std::move(data)),
                          destroy_handed_closure<ActionData>, GConnectFlags(0));
    g_action_map_add_action(G_ACTION_MAP(build.actions.get()), G_ACTION(action.get()));
    const std::string detailed = group + "." + action_name;
    GObjectPtr<GMenuItem> entry(g_menu_item_new(underscored(item.label).c_str(), detailed.c_str()));
    // A check item keeps its ordinary row even if it has an icon, because the icon row has no
    // check mark to show.
    if (item.icon && !check) {
      const std::string place = "icon-" + action_name;
      g_menu_item_set_attribute(entry.get(), "custom", "s", place.c_str());
      build.icon_rows.push_back({place, item.label, detailed, item.icon});
    }
    if (item.accelerator) {
      const std::string accelerator = gtk_accelerator(*item.accelerator);
      // This attribute just shows the keys beside the label; set_menu_bar() binds them, from the
      // list in the build.
      g_menu_item_set_attribute(entry.get(), "accel", "s", accelerator.c_str());
      build.accelerators.emplace_back(accelerator, detailed);
    } else {
      // The empty entry keeps the count moving: without it the next item would get the same name
      // and replace this one's action in the group.
      build.accelerators.emplace_back("", detailed);
    }
    g_menu_append_item(section.get(), entry.get());
  }
  // The items after the last separator are still waiting in the open section.
  close_section();
}

// A menu row with the icon beside the label, which runs the item's action
// and closes its menu as a model item does.
GtkWidget* icon_row(const GtkNativeMenus::Build::IconRow& row) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  const GLibPtr<GBytes, g_bytes_unref> pixels(g_bytes_new(row.icon->rgba.data(), row.icon->rgba.size()));
  const GObjectPtr<GdkTexture> texture(gdk_memory_texture_new(static_cast<int>(row.icon->width),
                                                              static_cast<int>(row.icon->height), GDK_MEMORY_R8G8B8A8,
                                                              pixels.get(), row.icon->width * 4));
  GtkWidget* image = gtk_image_new_from_paintable(GDK_PAINTABLE(texture.get()));
  // Icons are drawn at 16 pixels whatever their own size, so a 64 x 64 image is scaled down.
  gtk_image_set_pixel_size(GTK_IMAGE(image), 16);
  gtk_box_append(GTK_BOX(box), image);
  GtkWidget* label = gtk_label_new_with_mnemonic(underscored(row.label).c_str());
  gtk_widget_set_halign(label, GTK_ALIGN_START);
  gtk_box_append(GTK_BOX(box), label);
  GtkWidget* button = gtk_button_new();
  gtk_button_set_child(GTK_BUTTON(button), box);
  gtk_widget_add_css_class(button, "flat");
  // The name is looked up through the button's ancestors to the group on the toplevel, and the
  // button is greyed out while the action is disabled.
  gtk_actionable_set_action_name(GTK_ACTIONABLE(button), row.action.c_str());
  g_signal_connect(button, "clicked", G_CALLBACK(+[](GtkWidget* clicked) {
                     // Every popover up the chain closes, as after a model item.
                     for (GtkWidget* at = clicked; at; at = gtk_widget_get_parent(at))
                       if (GTK_IS_POPOVER(at)) gtk_popover_popdown(GTK_POPOVER(at));
                   }),
                   nullptr);
  return button;
}

}  // namespace

std::unique_ptr<GtkNativeMenus::Build> GtkNativeMenus::build(const std::string& window, const std::string& group,
                                                             const std::vector<NativeMenuItem>& items) {
  auto result = std::make_unique<Build>();
  // The id, role and check here are blanks that add_items() fills in for each item.
  add_items(result->model.get(), items, *result, group, ActionData{&activated_, &window_of_, window, "", "", false});
  return result;
}

Result<void> GtkNativeMenus::popup(std::string_view label, const std::vector<NativeMenuItem>& items,
                                   std::optional<PhysicalPosition> at) {
  GtkWebviewWindow* window = window_of_(label);
  if (!window || !window->view()) return fail("window not found: " + std::string(label));
  close_popup(label);  // one context menu at a time
  const std::unique_ptr<Build> made = build(std::string(label), "zorva-popup", items);
  GtkWidget* view = GTK_WIDGET(window->view());
  gtk_widget_insert_action_group(GTK_WIDGET(window->window()), "zorva-popup", G_ACTION_GROUP(made->actions.get()));
  GtkWidget* popover = gtk_popover_menu_new_from_model(G_MENU_MODEL(made->model.get()));
  for (const auto& row : made->icon_rows)
    gtk_popover_menu_add_child(GTK_POPOVER_MENU(popover), icon_row(row), row.place.c_str());
  gtk_widget_set_parent(popover, view);
  gtk_popover_set_has_arrow(GTK_POPOVER(popover), FALSE);
  // As context menus do: below and to the right of the pointer, not centred on it.
  gtk_popover_set_position(GTK_POPOVER(popover), GTK_POS_BOTTOM);
  gtk_widget_set_halign(popover, GTK_ALIGN_START);
  double x = 0, y = 0;
  if (at) {
    const double scale = window->scale_factor();
    x = static_cast<double>(at->x) / scale, y = static_cast<double>(at->y) / scale;
  } else if (GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window->window()))) {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_surface_get_display(surface));
    GdkModifierType mask;
    if (seat) gdk_surface_get_device_position(surface, gdk_seat_get_pointer(seat), &x, &y, &mask);
    graphene_point_t in_view;
    const graphene_point_t in_window = GRAPHENE_POINT_INIT(static_cast<float>(x), static_cast<float>(y));
    if (gtk_widget_compute_point(GTK_WIDGET(window->window()), view, &in_window, &in_view))
      x = in_view.x, y = in_view.y;
  }
  const GdkRectangle where{static_cast<int>(x), static_cast<int>(y), 1, 1};
  gtk_popover_set_pointing_to(GTK_POPOVER(popover), &where);
  // The popover goes once it has closed (after its item's action has run).
  popups_[std::string(label)] = popover;
  g_signal_connect(popover, "closed", G_CALLBACK(+[](GtkPopover* popover, GtkNativeMenus* self) {
                     std::erase_if(self->popups_, [&](const auto& open) { return open.second == GTK_WIDGET(popover); });
                     g_idle_add_once([](gpointer widget) { gtk_widget_unparent(GTK_WIDGET(widget)); }, popover);
                   }),
                   this);
  gtk_popover_popup(GTK_POPOVER(popover));
  return {};
}

void GtkNativeMenus::close_popup(std::string_view label) {
  const auto found = popups_.find(label);
  if (found == popups_.end()) return;
  GtkWidget* popover = found->second;
  popups_.erase(found);
  // Its items' actions go first, so not even a choice already on its way
  // reaches the page that comes next.
  if (GtkWebviewWindow* window = window_of_(label); window && window->window())
    gtk_widget_insert_action_group(GTK_WIDGET(window->window()), "zorva-popup", nullptr);
  gtk_popover_popdown(GTK_POPOVER(popover));
}

Result<void> GtkNativeMenus::set_menu_bar(std::string_view label, std::optional<std::vector<NativeMenuItem>> items) {
  GtkWebviewWindow* window = window_of_(label);
  if (!window || !window->window()) return fail("window not found: " + std::string(label));
  GtkWidget* toplevel = GTK_WIDGET(window->window());
  const std::string key(label);
  if (auto old = shortcuts_.find(key); old != shortcuts_.end()) {
    gtk_widget_remove_controller(toplevel, old->second);
    shortcuts_.erase(old);
  }
  if (!items) {
    window->set_menu_bar(nullptr);
    gtk_widget_insert_action_group(toplevel, "zorva-bar", nullptr);
    return {};
  }
  std::unique_ptr<Build> made = build(key, "zorva-bar", *items);
  gtk_widget_insert_action_group(toplevel, "zorva-bar", G_ACTION_GROUP(made->actions.get()));
  GtkWidget* bar = gtk_popover_menu_bar_new_from_model(G_MENU_MODEL(made->model.get()));
  // Unnamed, readers would call it by its class name.
  gtk_accessible_update_property(GTK_ACCESSIBLE(bar), GTK_ACCESSIBLE_PROPERTY_LABEL, tr("Menu bar"), -1);
  for (const auto& row : made->icon_rows)
    gtk_popover_menu_bar_add_child(GTK_POPOVER_MENU_BAR(bar), icon_row(row), row.place.c_str());
  window->set_menu_bar(bar);
  // Accelerators work whether or not the menu is open. They listen as keys
  // bubble up: the web view hands a key to the page first and passes on only
  // what the page did not handle, in the order typed, so a shortcut never
  // overtakes the keys typed before it, and a page that handles the
  // combination itself (preventDefault) keeps it.
  GtkEventController* shortcuts = gtk_shortcut_controller_new();
  gtk_shortcut_controller_set_scope(GTK_SHORTCUT_CONTROLLER(shortcuts), GTK_SHORTCUT_SCOPE_GLOBAL);
  gtk_event_controller_set_propagation_phase(shortcuts, GTK_PHASE_BUBBLE);
  for (const auto& [accelerator, action] : made->accelerators) {
    if (accelerator.empty()) continue;
    GtkShortcutTrigger* trigger = gtk_shortcut_trigger_parse_string(accelerator.c_str());
    if (!trigger) continue;
    gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(shortcuts),
                                         gtk_shortcut_new(trigger, gtk_named_action_new(action.c_str())));
  }
  gtk_widget_add_controller(toplevel, shortcuts);
  shortcuts_[key] = shortcuts;
  return {};
}

}  // namespace zorva::shell::gtk
