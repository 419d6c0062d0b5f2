// What the window's title bar says for the page it shows.

#include "shell/window_title.h"

#include <gtest/gtest.h>

#include <string>

namespace zorva::shell {
namespace {

TEST(WindowTitle, FollowsTheOwnPageAndNamesAnotherSite) {
  const std::string product = "ZORVA Workspace";
  const std::string home = " (Alt+Home: back to ZORVA Workspace)";
  const std::string long_title(100, 'x');
  struct Case {
    std::string page;
    std::string origin;
    bool own_page;
    std::string title;
  };
  const Case cases[] = {
      // The app's own pages: their title, or the app's name where they have none.
      {"Notes", "http://127.0.0.1:3000", true, "Notes"},
      {"", "http://127.0.0.1:3000", true, product},
      {"   \t\n", "zorva-app://localhost", true, product},
      {"  Two\n\nlines\tand  tabs ", "zorva-app://localhost", true, "Two lines and tabs"},
      {"Caf\u00e9 \u2028 \u65e5\u672c", "zorva-app://localhost", true, "Caf\u00e9 \u65e5\u672c"},
      {std::string(250, 'y'), "zorva-app://localhost", true, std::string(200, 'y') + "\u2026"},
      // Another site's page always carries its origin and the way back.
      {"Example Domain", "https://example.org", false, "Example Domain \u2014 https://example.org" + home},
      {"", "https://example.org", false, "https://example.org" + home},
      {" \n ", "http://localhost:3000", false, "http://localhost:3000" + home},
      {"data page", "data:", false, "data page \u2014 data:" + home},
      // It cannot pass for the app: not by the app's name, nor by pushing the
      // origin out of sight, nor by turning what follows around.
      {product, "https://evil.example", false, product + " \u2014 https://evil.example" + home},
      {long_title, "https://evil.example", false, std::string(60, 'x') + "\u2026 \u2014 https://evil.example" + home},
      {product + std::string(300, ' ') + ".", "https://evil.example", false,
       product + " . \u2014 https://evil.example" + home},
      {"a\u202eelpmaxe\u2066b\u200f", "https://evil.example", false, "aelpmaxeb \u2014 https://evil.example" + home},
      {"\u00e9" + std::string(70, 'z'), "https://evil.example", false,
       "\u00e9" + std::string(59, 'z') + "\u2026 \u2014 https://evil.example" + home},
  };
  for (const Case& c : cases)
    EXPECT_EQ(window_title({.product = product, .page = c.page, .origin = c.origin, .own_page = c.own_page}), c.title)
        << c.page;
}

}  // namespace
}  // namespace zorva::shell
