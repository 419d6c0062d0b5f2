#pragma once
// What the window's title bar says: the page's title, and for a page of
// another site, where it comes from and the way back.

#include <string>
#include <string_view>

namespace zorva::shell {

// The key that always leads back to the start address (webview_window_keys.cpp).
inline constexpr std::string_view kGoHomeKey = "Alt+Home";

struct TitleFacts {
  std::string_view product;  // the configured window title, the app's name
  std::string_view page;     // the document's title, or the one its page set last
  std::string_view origin;   // the document's scheme://host[:port] (its scheme alone where it has none)
  bool own_page = true;      // one of the application's own pages
};

// The origin to name for a document at `address`, as it committed, after one
// whose origin was `before`: an address's own (the origin inside a blob:
// address), else the document it came from (about:blank and the like,
// whose origin is their creator's), else the address's scheme.
std::string document_origin(std::string_view address, std::string_view before);

// The app's own page: its title, or the app's name where it has none.
// Another site's page: its title cut short, then its origin and the way home,
// always, so that it can never pass for the application.
std::string window_title(const TitleFacts& facts);

}  // namespace zorva::shell
