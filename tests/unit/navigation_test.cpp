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
      {{.url = "HTTP://example.com", .link_click = true, .user_gesture = true}, open_outside},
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
      {{.url = "https://help.example.com/",
        .from = "https://sign-in.example.com/login",
        .link_click = true,
        .user_gesture = true},
       open_outside},
      {{.url = "https://sign-in.example.com/x",
        .from = "http://127.0.0.1:3000/",
        .link_click = true,
        .user_gesture = true},
       open_outside},
      // A page's own blob (a download link, mostly) stays with it, on any page.
      {{.url = "blob:https://sign-in.example.com/0b5e6c1a",
        .from = "https://sign-in.example.com/login",
        .link_click = true},
       load},
      // What the user did not start by a link (redirects, scripts setting location) goes ahead.
      {{.url = "https://sign-in.example.com/authorize", .user_gesture = true}, load},
      {{.url = "https://sign-in.example.com/authorize"}, load},
      // A new window is never made: out to the desktop when the user asked, else nothing.
      {{.url = "https://example.com", .link_click = true, .new_window = true, .user_gesture = true}, open_outside},
      {{.url = "https://example.com", .new_window = true, .user_gesture = true}, open_outside},
      {{.url = "https://example.com", .new_window = true}, refuse},
      {{.url = "http://127.0.0.1:3000/other", .link_click = true, .new_window = true, .user_gesture = true}, refuse},
      {{.url = "data:text/html,<b>x</b>", .new_window = true, .user_gesture = true}, refuse},
      // Only the user's own activation reaches the desktop: not a script's click
      // without one, not a second address for the same click, not a foreign frame's.
      {{.url = "https://example.com", .link_click = true}, refuse},
      {{.url = "mailto:a@example.com", .link_click = true}, refuse},
      {{.url = "https://example.com", .link_click = true, .new_window = true}, refuse},
      {{.url = "https://example.com", .link_click = true, .user_gesture = true, .gesture_spent = true}, refuse},
      {{.url = "https://example.com",
        .from = "http://127.0.0.1:3000/",
        .link_click = true,
        .user_gesture = true,
        .input_in_foreign_frame = true},
       refuse},
      {{.url = "https://help.example.com/",
        .from = "https://sign-in.example.com/login",
        .link_click = true,
        .user_gesture = true,
        .input_in_foreign_frame = true},
       open_outside},
      // Schemes the engine ends the page's process for never reach it, however started.
      {{.url = "file:///etc/passwd"}, refuse},
      {{.url = "FILE:///etc/passwd", .user_gesture = true}, refuse},
      {{.url = "view-source:http://127.0.0.1:3000/"}, refuse},
      {{.url = "ftp://example.com/"}, refuse},
      {{.url = "about:blank"}, load},
      {{.url = "blob:https://elsewhere.example/0b5e6c1a"}, load},
  };
  for (const Case& c : cases)
    EXPECT_EQ(decide_navigation(c.navigation, is_local), c.verdict)
        << c.navigation.url << (c.navigation.new_window ? " (new window)" : "");
}

// A mail client that honours "attach" would attach whatever the page named:
// only the recipients and the plain fields go to the desktop.
TEST(Navigation, MailAddressesKeepOnlyRecipientsAndPlainFields) {
  struct Case {
    std::string_view url, handed;
  };
  const Case cases[] = {
      {"mailto:a@example.com", "mailto:a@example.com"},
      {"mailto:a@example.com?subject=Hi%20there&body=x", "mailto:a@example.com?subject=Hi%20there&body=x"},
      {"mailto:a@example.com?attach=/etc/passwd&attachment=file:///root/.ssh/id_rsa", "mailto:a@example.com"},
      {"MAILTO:a@example.com?ATTACH=/etc/passwd&Subject=s&%61ttach=/x&CC=b@example.com&bcc&to=c@example.com",
       "mailto:a@example.com?subject=s&cc=b@example.com&bcc&to=c@example.com"},
      {"mailto:?body=b&%zz=1&x-attach=/y#frag", "mailto:?body=b"},
      {"https://example.com/?attach=1", "https://example.com/?attach=1"},
  };
  for (const Case& c : cases) EXPECT_EQ(address_for_desktop(c.url), c.handed) << c.url;
}

// The user hears of an address the desktop could not open, by its address.
TEST(Navigation, AnAddressTheDesktopCannotOpenIsNamedToTheUser) {
  struct Case {
    std::string address;
    bool no_handler;
    std::string reason;
    std::string title, message;
  };
  const std::string long_path(200, 'a');
  const Case cases[] = {
      {"https://example.invalid/x", true, "Operation not supported",
       "No application is set to open https://example.invalid/x",
       "The desktop has no application for this kind of link."},
      {"mailto:someone@example.invalid", true, "", "No application is set to open mailto:someone@example.invalid",
       "The desktop has no application for this kind of link."},
      {"https://example.invalid/x", false, "Failed to execute child process",
       "Could not open https://example.invalid/x", "Failed to execute child process"},
      {"https://example.invalid/x", false, "", "Could not open https://example.invalid/x",
       "The application for this kind of link did not start."},
      // A long address is cut, never inside a character.
      {"https://example.invalid/" + long_path, true, "",
       "No application is set to open https://example.invalid/" + long_path.substr(0, 96) + "\u2026",
       "The desktop has no application for this kind of link."},
      {"https://example.invalid/" + std::string(95, 'a') + "\u00e9\u00e9", true, "",
       "No application is set to open https://example.invalid/" + std::string(95, 'a') + "\u2026",
       "The desktop has no application for this kind of link."},
  };
  for (const Case& c : cases) {
    const MessageDialog notice = not_opened_notice(c.address, c.no_handler, c.reason);
    EXPECT_EQ(notice.title, c.title) << c.address;
    EXPECT_EQ(notice.message, c.message) << c.address;
    EXPECT_EQ(notice.kind, MessageKind::warning);
    ASSERT_EQ(notice.buttons.size(), 1u);
    EXPECT_EQ(notice.buttons[0].text, "OK");
  }
}

}  // namespace
}  // namespace zorva::shell
