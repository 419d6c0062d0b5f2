// The menu and tray services through the in-memory backend: what reaches the
// platform (items, accelerators as keys, roles), what the page holds, and the
// errors of handles and arguments.

#include <gtest/gtest.h>

#include <regex>

#include "services/menu_service.h"
#include "services/tray_service.h"
#include "support/service_harness.h"

namespace zorva::services {
namespace {

using test::Answered;
using test::failed;

class MenuTrayServiceTest : public ::testing::Test {
 protected:
  // The handle ("rid") in a made item's description.
  std::string made(const calls::Service& service, const std::string& args) {
    const Answered answer = harness.call(service, "new", args);
    std::smatch rid;
    EXPECT_TRUE(answer.ok && std::regex_search(answer.body, rid, std::regex(R"("?rid"?\s*:\s*(\d+))"))) << answer.body;
    return rid.size() > 1 ? rid[1].str() : "0";
  }
  test::ServiceHarness harness;
  std::shared_ptr<MenuChanges> changes = std::make_shared<MenuChanges>();
  calls::Service menu = menu_service(*harness.app, changes);
  calls::Service tray = tray_service(*harness.app, changes, nullptr);
};

TEST_F(MenuTrayServiceTest, AMenuReachesThePlatformAsItemsWithKeys) {
  const std::string open =
      made(menu, R"({"kind":"MenuItem","options":{"id":"open","text":"Open","accelerator":"CmdOrCtrl+Shift+O"}})");
  const std::string copy = made(menu, R"({"kind":"Predefined","options":{"item":"Copy"}})");
  const std::string bar = made(menu, R"({"kind":"Menu","options":{"items":[)" + open + "," + copy + "]}}");
  EXPECT_EQ(harness.call(menu, "popup", R"({"rid":)" + bar + "}"), (Answered{true, "null"}));
  auto& shown = harness.app->fake_menus();
  ASSERT_EQ(shown.popups.size(), 1u);
  const auto& items = shown.popups[0].items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].id, "open");
  EXPECT_EQ(items[0].accelerator, (shell::Accelerator{.control = true, .shift = true, .key = "o"}));
  EXPECT_EQ(items[1].role, "copy");
  EXPECT_EQ(items[1].accelerator, (shell::Accelerator{.control = true, .key = "c"}));
  EXPECT_EQ(harness.call(menu, "set_as_window_menu", R"({"rid":)" + bar + "}").ok, true);
  EXPECT_EQ(shown.menu_bars.at("main").size(), 2u);
}

TEST_F(MenuTrayServiceTest, HandlesAndArgumentsAreChecked) {
  EXPECT_EQ(harness.call(menu, "popup", R"({"rid":999})").ok, false);
  EXPECT_EQ(harness.call(menu, "new", R"({"kind":"MenuItem","options":{"accelerator":"Hyper+X"}})"),
            failed("invalid args `options` for command `new`: unknown modifier `Hyper` in accelerator `Hyper+X`"));
  EXPECT_EQ(harness.call(menu, "new", R"({"kind":"Gadget","options":{}})").ok, false);
  // Nested arguments, each read once from the payload: wrong shapes inside
  // them are argument errors of the member, and a null is as if absent.
  const std::string item = made(menu, R"({"kind":"MenuItem","options":null})");
  const std::pair<std::string, std::string> nested[] = {
      {R"({"kind":"Menu","options":[]})", "invalid args `options` for command `new`: `options` must be an object"},
      {R"({"kind":"Menu","options":{"items":"x"}})",
       "invalid args `options` for command `new`: `items` must be a list of handles"},
      {R"({"kind":"Menu","options":{"items":[1.5]}})",
       "invalid args `options` for command `new`: `items` must be a list of handles"},
      {R"({"kind":"Menu","options":{"items":[-1]}})",
       "invalid args `options` for command `new`: `items` must be a list of handles"},
      {R"({"kind":"Icon","options":{"icon":"x"}})",
       "invalid args `options` for command `new`: `icon` must be an image handle"},
      {R"({"kind":"Icon","options":{"text":{"a":1}}})",
       "invalid args `options` for command `new`: `text` must be a string"},
  };
  for (const auto& [args, text] : nested) EXPECT_EQ(harness.call(menu, "new", args), failed(text)) << args;
  for (const char* at : {R"("at":[1,2])", R"("at":{"x":1})", R"("at":{"x":"1","y":2})"})
    EXPECT_EQ(harness.call(menu, "popup", R"({"rid":)" + item + "," + at + "}"), failed("`at` must be {x, y}")) << at;
  EXPECT_TRUE(harness.app->fake_menus().popups.empty());
  EXPECT_EQ(harness.call(menu, "popup", R"({"rid":)" + item + R"(,"at":null})"), (Answered{true, "null"}));
  // macOS's own menu roles do nothing here, but still only for a handle the page holds.
  for (const char* command : {"set_as_help_menu_for_nsapp", "set_as_windows_menu_for_nsapp"}) {
    EXPECT_EQ(harness.call(menu, command, R"({"rid":)" + item + "}"), (Answered{true, "null"})) << command;
    const Answered refused = harness.call(menu, command, R"({"rid":999})");
    EXPECT_FALSE(refused.ok) << command;
    EXPECT_NE(refused.body.find("999"), std::string::npos) << refused.body;
    EXPECT_FALSE(harness.call(menu, command, "{}").ok) << command;
  }
}

// A choice in a native menu is recorded in the menus still shown, never in
// nodes whose handles or document are gone (the sanitizer build catches a
// write through a freed one).
TEST_F(MenuTrayServiceTest, AChoiceReachesOnlyMenusStillShown) {
  const auto check_menu = [&] {
    const std::string item = made(menu, R"({"kind":"Check","options":{"id":"wrap","text":"Wrap"}})");
    const std::string popup = made(menu, R"({"kind":"Menu","options":{"items":[)" + item + "]}}");
    EXPECT_TRUE(harness.call(menu, "popup", R"({"rid":)" + popup + "}").ok);
    return item;
  };
  (void)check_menu();
  harness.reload();  // the document ended: its menus are the page's no more
  const std::string item = check_menu();
  harness.app->fake_menus().activate("main", "wrap", true);
  EXPECT_EQ(harness.call(menu, "is_checked", R"({"rid":)" + item + "}"), (Answered{true, "true"}));
  // The same from the window's menu bar.
  EXPECT_TRUE(harness.call(menu, "set_checked", R"({"rid":)" + item + R"(,"checked":false})").ok);
  const std::string bar = made(menu, R"({"kind":"Menu","options":{"items":[)" + item + "]}}");
  EXPECT_TRUE(harness.call(menu, "set_as_window_menu", R"({"rid":)" + bar + "}").ok);
  harness.app->fake_menus().activate("main", "wrap", true);
  EXPECT_EQ(harness.call(menu, "is_checked", R"({"rid":)" + item + "}"), (Answered{true, "true"}));
}

TEST_F(MenuTrayServiceTest, TrayIconsReachThePlatformAndGo) {
  const std::string quit = made(menu, R"({"kind":"MenuItem","options":{"id":"quit","text":"Quit"}})");
  const std::string tray_menu = made(menu, R"({"kind":"Menu","options":{"items":[)" + quit + "]}}");
  made(tray, R"({"options":{"id":"main-tray","tooltip":"ZORVA","menu":)" + tray_menu + "}}");
  auto& icons = harness.app->fake_tray().icons;
  ASSERT_TRUE(icons.contains("main-tray"));
  EXPECT_EQ(icons.at("main-tray").tooltip, "ZORVA");
  ASSERT_EQ(icons.at("main-tray").menu.size(), 1u);
  EXPECT_EQ(icons.at("main-tray").menu[0].id, "quit");
  EXPECT_EQ(harness.call(tray, "new", R"({"options":{"id":"main-tray"}})"),
            failed("a tray icon with the id main-tray already exists"));
  EXPECT_EQ(harness.call(tray, "remove_by_id", R"({"id":"main-tray"})").ok, true);
  EXPECT_FALSE(icons.contains("main-tray"));
  harness.app->fake_tray().host_running = false;
  EXPECT_EQ(harness.call(tray, "new", R"({"options":{"id":"later"}})"), failed("no tray host is running"));
  EXPECT_EQ(harness.resources.held(harness.app->page_sessions().current("main"), kTrayIconsLimit), 0u)
      << "a refused icon leaves no handle";
}

}  // namespace
}  // namespace zorva::services
