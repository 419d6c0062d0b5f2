// Which navigations of the workspace's window go ahead, go to the desktop, or
// go nowhere.

#include "shell/navigation.h"

#include <gtest/gtest.h>

namespace zorva::shell {
namespace {

TEST(Navigation, LinksOutOpenOnTheDesktopAndNothingElseLeavesTheWindow) {
  using enum NavigationVerdict;
  const auto is_local = [](std::string_view origin) {
    return origin == "http://127.0.0.1:3000" || origin == "zorva-app://localhost";
  };
  struct Case {
    Navigation navigation;
    NavigationVerdict verdict;
  };
  const Case cases[] = {
      // A link the user follows out: web and mail addresses go to the desktop, nothing else does.
      {{.url = "https://example.com/docs", .link_click = true, .user_gesture = true}, open_outside},
      {{.url = "HTTP://example.com", .link_click = true}, open_outside},
      {{.url = "mailto:someone@example.com", .link_click = true, .user_gesture = true}, open_outside},
      {{.url = "file:///etc/passwd", .link_click = true, .user_gesture = true}, refuse},
      {{.url = "smb://server/share", .link_click = true, .user_gesture = true}, refuse},
      {{.url = "javascript:alert(1)", .link_click = true, .user_gesture = true}, refuse},
      {{.url = "x-custom:run", .link_click = true, .user_gesture = true}, refuse},
      {{.url = "http:no-host", .link_click = true, .user_gesture = true}, refuse},
      // The application's own pages stay in the window.
      {{.url = "http://127.0.0.1:3000/settings", .link_click = true, .user_gesture = true}, load},
      {{.url = "zorva-app://localhost/index.html#notes", .link_click = true}, load},
      // The page's own content: a blob of its origin, data (download links, mostly).
      {{.url = "blob:http://127.0.0.1:3000/0b5e6c1a", .link_click = true, .user_gesture = true}, load},
      {{.url = "blob:https://elsewhere.example/0b5e6c1a", .link_click = true, .user_gesture = true}, refuse},
      {{.url = "data:text/plain,hello", .link_click = true, .user_gesture = true}, load},
      // On a page that is not the application's own, links within its own site stay; others go out.
      {{.url = "https://sign-in.example.com/forgot", .from = "https://sign-in.example.com/login", .link_click = true},
       load},
      {{.url = "https://help.example.com/", .from = "https://sign-in.example.com/login", .link_click = true},
       open_outside},
      {{.url = "https://sign-in.example.com/x", .from = "http://127.0.0.1:3000/", .link_click = true}, open_outside},
      // What the user did not start by a link (redirects, scripts setting location) goes ahead.
      {{.url = "https://sign-in.example.com/authorize", .user_gesture = true}, load},
      {{.url = "https://sign-in.example.com/authorize"}, load},
      // A new window is never made: out to the desktop when the user asked, else nothing.
      {{.url = "https://example.com", .link_click = true, .new_window = true}, open_outside},
      {{.url = "https://example.com", .new_window = true, .user_gesture = true}, open_outside},
      {{.url = "https://example.com", .new_window = true}, refuse},
      {{.url = "http://127.0.0.1:3000/other", .link_click = true, .new_window = true, .user_gesture = true}, refuse},
      {{.url = "data:text/html,<b>x</b>", .new_window = true, .user_gesture = true}, refuse},
  };
  for (const Case& c : cases)
    EXPECT_EQ(decide_navigation(c.navigation, is_local), c.verdict)
        << c.navigation.url << (c.navigation.new_window ? " (new window)" : "");
}

}  // namespace
}  // namespace zorva::shell
