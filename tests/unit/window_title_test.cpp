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
      // Nor by characters that show nothing or break the line: the Arabic
      // letter mark, zero-width ones, C1 controls (NEL).
      {"X\u061c\u200b\u200c\u200d\ufeff\u2060Y", "https://evil.example", false,
       "XY \u2014 https://evil.example" + home},
      {product + "\u0085\u0085", "https://evil.example", false, product + " \u2014 https://evil.example" + home},
      {"d\u0085e\u009fz", "https://evil.example", false, "d e z \u2014 https://evil.example" + home},
  };
  for (const Case& c : cases)
    EXPECT_EQ(window_title({.product = product, .page = c.page, .origin = c.origin, .own_page = c.own_page}), c.title)
        << c.page;
}

// The origin a document's title names: a blob's is the origin inside its
// address, and a document without one of its own (about:blank) is named by
// the one it came from, so a site cannot leave the title without its host.
TEST(WindowTitle, TheOriginNamedIsTheDocumentsOwnOrItsCreators) {
  struct Case {
    std::string address, before, origin;
  };
  const Case cases[] = {
      {"https://example.org/a?b#c", "", "https://example.org"},
      {"http://localhost:3000/x", "https://example.org", "http://localhost:3000"},
      {"blob:http://localhost:3000/7e360888-aaaa", "", "http://localhost:3000"},
      {"blob:http://localhost:3000/7e360888-aaaa", "https://example.org", "http://localhost:3000"},
      {"about:blank", "http://localhost:3000", "http://localhost:3000"},
      {"data:text/html,hi", "http://localhost:3000", "http://localhost:3000"},
      {"about:blank", "", "about:"},
      {"blob:null/abc", "", "blob:"},
  };
  for (const Case& c : cases) EXPECT_EQ(document_origin(c.address, c.before), c.origin) << c.address;
}

}  // namespace
}  // namespace zorva::shell
