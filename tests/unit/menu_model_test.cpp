/*
 * Checks the menu rules as plain functions over values and hand-built nodes, with no window or
 * toolkit involved. Page strings are turned into kinds, predefined items, labels and key
 * combinations, and refusals are compared by their exact text, so rewording an error breaks these
 * tests. The node test builds one small tree step by step, and its later checks depend on what was
 * inserted earlier.
 */
#include "services/menu_model.h"

#include <gtest/gtest.h>

#include "shell/label.h"
#include "shell/linux/underscored.h"

namespace zorva::services {
namespace {

TEST(MenuModel, KindsAndPredefinedItemsByTheirPageNames) {
  EXPECT_EQ(menu_kind("Check").value(), MenuKind::check);
  EXPECT_EQ(menu_kind_name(MenuKind::submenu), "Submenu");
  // Names match by exact case, so `check` is refused although `Check` is a kind.
  EXPECT_EQ(menu_kind("check").error().text,
            "unknown menu item kind `check`; expected one of Menu, Submenu, MenuItem, Check, Icon, Predefined");
  EXPECT_EQ(predefined_item("CloseWindow").value(), Predefined::close_window);
  EXPECT_EQ(predefined_name(Predefined::select_all), "SelectAll");
  EXPECT_TRUE(predefined_item("Services").error().text.starts_with("unknown predefined menu item `Services`"));
}

// The access letter travels as a field; the Linux backend writes it back in
// the desktop's form, which must give the toolkit the same label the page wrote.
TEST(MenuLabels, MarkedLabelsAndTheirDesktopForm) {
  struct Case {
    const char* marked;
    // The number is the access letter's index in the unmarked text: `__init___x` becomes
    // `_init_x`, whose `x` is at 6. A doubled underscore stands for a literal one, and a trailing
    // single one stays as text.
    shell::Label label;
  };
  const Case cases[] = {
      {"_File", {"File", 0}},
      {"Save _As", {"Save As", 5}},
      {"snake__case", {"snake_case", std::nullopt}},
      {"__init___x", {"_init_x", 6}},
      {"_A _B", {"A B", 0}},  // the first mark is the access letter
      {"plain", {"plain", std::nullopt}},
      {"end_", {"end_", std::nullopt}},
      {"_\u00e9t\u00e9", {"\u00e9t\u00e9", 0}},
      {"", {"", std::nullopt}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell::marked_label(c.marked), c.label) << c.marked;
    // Labels are compared, not strings, because the marked form need not come back: `_A _B` has
    // already lost its second mark.
    EXPECT_EQ(shell::marked_label(shell::linux::underscored(c.label)), c.label) << c.marked;
  }
  EXPECT_EQ(shell::linux::underscored({"snake_case", 0}), "_snake__case");
}

TEST(MenuModel, WhatMayGoWhere) {
  auto menu = std::make_shared<MenuNode>(MenuNode{.kind = MenuKind::menu, .id = "m"});
  auto file = std::make_shared<MenuNode>(MenuNode{.kind = MenuKind::submenu, .id = "file", .text = "File"});
  auto open = std::make_shared<MenuNode>(MenuNode{.kind = MenuKind::item, .id = "open", .text = "Open"});
  auto other = std::make_shared<MenuNode>(MenuNode{.kind = MenuKind::menu, .id = "other"});
  EXPECT_TRUE(check_insertion(*menu, *file));
  // Checking inserts nothing, so the tree is linked by hand. The lookup of `open` two levels down
  // and the count of 1 in `file` both rely on this.
  file->children.push_back(open);
  menu->children.push_back(file);
  EXPECT_EQ(check_insertion(*open, *file).error().text, "only a menu or a submenu holds items");
  EXPECT_EQ(check_insertion(*menu, *other).error().text, "a menu cannot go inside another menu; use a submenu");
  EXPECT_EQ(check_insertion(*file, *file).error().text, "a submenu cannot go inside itself");
  EXPECT_EQ(find_by_id(menu, "open"), open);
  EXPECT_EQ(find_by_id(menu, "nothing"), nullptr);
  // A bounded number of items per menu.
  EXPECT_TRUE(check_room(*file, kMaxMenuItems - 1));
  // With one item held, 249 more just fits the 250, and 250 more would make 251.
  EXPECT_EQ(check_room(*file, kMaxMenuItems).error().text,
            "a menu holds at most 250 items; this one has 1 and 250 more were given");
}

TEST(MenuModel, AcceleratorsAsModifiersAndAKey) {
  using shell::Accelerator;
  // Modifier order is irrelevant, letters become lower case while named keys keep theirs, and in
  // `Ctrl++` the last plus is the key.
  const std::pair<const char*, Accelerator> cases[] = {
      {"CmdOrCtrl+O", {.control = true, .key = "o"}},
      {"CmdOrCtrl+Shift+S", {.control = true, .shift = true, .key = "s"}},
      {"Shift+Ctrl+S", {.control = true, .shift = true, .key = "s"}},
      {"Alt+F4", {.alt = true, .key = "F4"}},
      {"Ctrl++", {.control = true, .key = "+"}},
      {"Super+Delete", {.super = true, .key = "Delete"}},
      {"F5", {.key = "F5"}},
  };
  for (const auto& [page, keys] : cases) EXPECT_EQ(parse_accelerator(page).value(), keys) << page;
  EXPECT_EQ(parse_accelerator("Hyper+X").error().text, "unknown modifier `Hyper` in accelerator `Hyper+X`");
  EXPECT_EQ(parse_accelerator("").error().text, "accelerator `` names no key");
}

}  // namespace
}  // namespace zorva::services
