/*
 * Holds the rules for menu trees and for the names pages use in them. Two tables pair enum values
 * with names and serve both directions, so parsing, printing and the lists in error texts agree.
 * check_insertion and check_room judge a change and leave making it to the caller. The recursive
 * walks rely on no node lying below itself, which check_insertion upholds. Accelerators are parsed
 * from text to keys without touching a node.
 */
#include "services/menu_model.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/text.h"

namespace zorva::services {
namespace {

// A kind without a row here cannot be named by a page, and name_of would give it the first row's
// name, "Menu".
constexpr std::array<std::pair<MenuKind, std::string_view>, 6> kKinds = {{
    {MenuKind::menu, "Menu"},
    {MenuKind::submenu, "Submenu"},
    {MenuKind::item, "MenuItem"},
    {MenuKind::check, "Check"},
    {MenuKind::icon, "Icon"},
    {MenuKind::predefined, "Predefined"},
}};

constexpr std::array<std::pair<Predefined, std::string_view>, 13> kPredefined = {{
    {Predefined::separator, "Separator"},
    {Predefined::copy, "Copy"},
    {Predefined::cut, "Cut"},
    {Predefined::paste, "Paste"},
    {Predefined::select_all, "SelectAll"},
    {Predefined::undo, "Undo"},
    {Predefined::redo, "Redo"},
    {Predefined::minimize, "Minimize"},
    {Predefined::maximize, "Maximize"},
    {Predefined::fullscreen, "Fullscreen"},
    {Predefined::close_window, "CloseWindow"},
    {Predefined::quit, "Quit"},
    {Predefined::about, "About"},
}};

template <typename Table>
std::string names_of(const Table& table) {
  std::string out;
  for (const auto& [value, name] : table) out += (out.empty() ? "" : ", ") + std::string(name);
  return out;
}

// The value named `name` in a table of (value, name), or its name.
template <typename Table>
auto value_named(const Table& table, std::string_view name) -> std::optional<decltype(table[0].first)> {
  // Names match exactly, case included: "Submenu" is found, "submenu" is not.
  for (const auto& [value, known] : table)
    if (known == name) return value;
  return std::nullopt;
}
template <typename Table, typename Value>
std::string_view name_of(const Table& table, Value value) {
  for (const auto& [known, name] : table)
    if (known == value) return name;
  return table[0].second;
}

bool contains(const MenuNode& tree, const MenuNode& node) {
  // Nodes are compared by address, as ids may repeat.
  if (&tree == &node) return true;
  return std::ranges::any_of(tree.children, [&](const auto& child) { return contains(*child, node); });
}

}  // namespace

Result<MenuKind> menu_kind(std::string_view name) {
  if (const auto kind = value_named(kKinds, name)) return *kind;
  return fail("unknown menu item kind `" + std::string(name) + "`; expected one of " + names_of(kKinds));
}

std::string_view menu_kind_name(MenuKind kind) { return name_of(kKinds, kind); }

Result<Predefined> predefined_item(std::string_view name) {
  if (const auto item = value_named(kPredefined, name)) return *item;
  return fail("unknown predefined menu item `" + std::string(name) + "`; expected one of " + names_of(kPredefined));
}

std::string_view predefined_name(Predefined item) { return name_of(kPredefined, item); }

Result<void> check_insertion(const MenuNode& parent, const MenuNode& child) {
  if (!parent.holds_items()) return fail("only a menu or a submenu holds items");
  if (child.kind == MenuKind::menu) return fail("a menu cannot go inside another menu; use a submenu");
  // Asks whether the parent lies in the child's own tree. With A holding B, putting A into B finds
  // B below A and fails; A into A fails the same way.
  if (contains(child, parent)) return fail("a submenu cannot go inside itself");
  return {};
}

Result<void> check_room(const MenuNode& parent, std::size_t adding) {
  // Filling a menu exactly is allowed: 248 items take 2 more, but not 3.
  if (parent.children.size() + adding <= kMaxMenuItems) return {};
  return fail("a menu holds at most " + std::to_string(kMaxMenuItems) + " items; this one has " +
              std::to_string(parent.children.size()) + " and " + std::to_string(adding) + " more were given");
}

std::shared_ptr<MenuNode> find_by_id(const std::shared_ptr<MenuNode>& root, std::string_view id) {
  if (!root) return nullptr;
  if (root->id == id) return root;
  // Depth first, so when ids repeat, the first match in reading order wins; a parent comes before
  // its children.
  for (const auto& child : root->children)
    if (auto found = find_by_id(child, id)) return found;
  return nullptr;
}

Result<shell::Accelerator> parse_accelerator(std::string_view accelerator) {
  shell::Accelerator keys;
  std::string_view rest = accelerator;
  for (;;) {
    // Takes one modifier off the front per round: "CmdOrCtrl+Shift+S" leaves "Shift+S", then "S",
    // which has no plus and is the key.
    const std::size_t plus = rest.find('+');
    // A "+" at the end is the key itself ("Ctrl++").
    if (plus == std::string_view::npos || plus + 1 == rest.size()) break;
    const std::string name = ascii_lower(rest.substr(0, plus));
    // "cmd" and "command" mean Control here; only "super" and "meta" set the super key.
    if (name == "cmdorctrl" || name == "commandorcontrol" || name == "ctrl" || name == "control" || name == "cmd" ||
        name == "command" || name == "super" || name == "meta") {
      (name == "super" || name == "meta" ? keys.super : keys.control) = true;
    } else if (name == "shift") {
      keys.shift = true;
    } else if (name == "alt" || name == "option") {
      keys.alt = true;
    } else {
      return fail("unknown modifier `" + std::string(rest.substr(0, plus)) + "` in accelerator `" +
                  std::string(accelerator) + "`");
    }
    rest.remove_prefix(plus + 1);
  }
  // Reached with nothing left only for empty text, since the loop stops before it would consume a
  // final plus.
  if (rest.empty()) return fail("accelerator `" + std::string(accelerator) + "` names no key");
  // Single characters are keys by their lower-case name; longer names (F4,
  // Delete, Space) are the keys' own names.
  keys.key = rest.size() == 1 ? ascii_lower(rest) : std::string(rest);
  return keys;
}

}  // namespace zorva::services
