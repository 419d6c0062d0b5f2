// The window and webview services, through the in-memory backend: what they
// report of a window as the platform has it, and their argument errors.

#include "services/window_service.h"

#include <gtest/gtest.h>

#include "services/webview_service.h"
#include "support/service_harness.h"

namespace zorva::services {
namespace {

using test::Answered;
using test::failed;

// Calls the window and webview services by command name against a fake app held in memory, and
// compares the JSON text or error that comes back. Each test gets a fresh fixture, so changes to
// the fake don't reach the next one. The services are made before SetUp fills in the fake, so the
// expected answers depend on its state being read at call time. Tests then change that state
// directly or through a command and ask again.
class WindowServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shell::fake::FakeWindow& main = harness.app->window("main");
    main.position = shell::PhysicalPosition{100, 50};
    main.scale = 2;
    main.state.focused = true;
    main.monitor = shell::Monitor{.name = "HDMI-1", .size = {2880, 1800}, .scale_factor = 2};
    // Copies the monitor set just above, so it must come after it. The second screen starts at x
    // 2880, where the 2880 wide first one ends.
    harness.app->screens = {*main.monitor, {.name = "DP-2", .position = {2880, 0}, .size = {1920, 1080}}};
    harness.app->pointer = shell::PhysicalPosition{7, 8};
  }
  test::ServiceHarness harness;
  // The harness has to stay declared above the services: members are built in order, and both are
  // made from its app.
  calls::Service window = window_service(*harness.app);
  calls::Service webview = webview_service(*harness.app);
};

TEST_F(WindowServiceTest, ReportsTheWindowAsThePlatformHasIt) {
  // Bodies are JSON text, hence the quotes inside the title. The outer height exceeds the inner by
  // 30 (930 against 900), and the same 30 puts the inner position at 80 when the outer is at 50.
  const std::pair<const char*, Answered> cases[] = {
      {"inner_size", {true, R"({"width":1400,"height":900})"}},
      {"outer_size", {true, R"({"width":1400,"height":930})"}},
      {"inner_position", {true, R"({"x":100,"y":80})"}},
      {"outer_position", {true, R"({"x":100,"y":50})"}},
      {"scale_factor", {true, "2"}},
      {"title", {true, R"("ZORVA Workspace")"}},
      {"theme", {true, R"("light")"}},
      {"is_focused", {true, "true"}},
      {"is_maximized", {true, "false"}},
      {"is_visible", {true, "true"}},
      {"is_resizable", {true, "true"}},
      {"is_always_on_top", {true, "false"}},
      {"is_enabled", {true, "true"}},
      {"cursor_position", {true, R"({"x":7,"y":8})"}},
      {"get_all_windows", {true, R"(["main"])"}},
  };
  for (const auto& [command, answer] : cases) EXPECT_EQ(harness.call(window, command), answer) << command;
  EXPECT_EQ(harness.call(window, "primary_monitor").body.substr(0, 16), R"({"name":"HDMI-1")");
  EXPECT_EQ(harness.call(window, "monitor_from_point", R"({"x":3000,"y":10})").body.substr(0, 14), R"({"name":"DP-2")");
  // A point left of both screens is answered with null, not with an error.
  EXPECT_EQ(harness.call(window, "monitor_from_point", R"({"x":-5,"y":10})"), (Answered{true, "null"}));
}

TEST_F(WindowServiceTest, WhatThePlatformCannotTellFailsWithItsText) {
  harness.app->window("main").position.reset();
  harness.app->pointer.reset();
  for (const char* command : {"inner_position", "outer_position", "cursor_position"})
    EXPECT_EQ(harness.call(window, command), failed(shell::kNoPositions)) << command;
}

TEST_F(WindowServiceTest, ArgumentsAndOtherWindows) {
  EXPECT_EQ(harness.call(window, "inner_size", R"({"label":"other"})"), failed("window not found: other"));
  EXPECT_EQ(harness.call(window, "inner_size", R"({"label":7})"),
            failed("invalid args `label` for command `inner_size`: invalid type: integer `7`, expected a string"));
  EXPECT_EQ(harness.call(window, "monitor_from_point", R"({"x":"a","y":1})"),
            failed("invalid args `x` for command `monitor_from_point`: invalid type: string \"a\", expected f64"));
  // The toggle's own answer is not looked at; the state read back next shows its effect.
  harness.call(window, "internal_toggle_maximize");
  EXPECT_EQ(harness.call(window, "is_maximized"), (Answered{true, "true"}));
}

// The page's title goes to the window; without one the window has the app's name.
TEST_F(WindowServiceTest, ThePageSetsTheTitle) {
  struct Case {
    std::string args;
    Answered answer;
    std::string title;  // the window's, after
  };
  // The rows share one window and run in order, so a refused call must leave the title of the row
  // before it. The last three expect the app's name because the empty title restored it.
  const Case cases[] = {
      {R"({"title":"Q3 report"})", {true, "null"}, "Q3 report"},
      {R"({"title":"Two\nlines","label":"main"})", {true, "null"}, "Two lines"},
      {R"({"title":""})", {true, "null"}, "ZORVA Workspace"},
      {R"({"title":"Elsewhere","label":"other"})", failed("window not found: other"), "ZORVA Workspace"},
      {R"({"title":7})",
       failed("invalid args `title` for command `set_title`: invalid type: integer `7`, expected a string"),
       "ZORVA Workspace"},
      {R"({})", failed("invalid args `title` for command `set_title`: command set_title missing required key title"),
       "ZORVA Workspace"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(harness.call(window, "set_title", c.args), c.answer) << c.args;
    // The title is quoted without escaping, so one in this table can't hold a quote or backslash.
    EXPECT_EQ(harness.call(window, "title"), (Answered{true, "\"" + c.title + "\""})) << c.args;
  }
}

TEST_F(WindowServiceTest, TheWebviewsDevtoolsAndPlace) {
  EXPECT_EQ(harness.call(webview, "webview_size"), (Answered{true, R"({"width":1400,"height":900})"}));
  EXPECT_EQ(harness.call(webview, "internal_toggle_devtools"), (Answered{true, "null"}));
  EXPECT_TRUE(harness.app->window("main").devtools_open);
  // The devtools are open by now, yet the toggle must still be refused.
  harness.app->window("main").devtools_offered = false;
  EXPECT_EQ(harness.call(webview, "internal_toggle_devtools"), failed(shell::kNoDevtools));
}

}  // namespace
}  // namespace zorva::services
