#include "shell/navigation.h"


#include "shell/url.h"
#include "common/text.h"

namespace zorva::shell {
namespace {

std::string scheme_of(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) return {};
  return ascii_lower(url.substr(0, colon));
}

bool local_address(std::string_view url, const std::function<bool(std::string_view)>& is_local) {
  // A blob's address carries the origin of the page that made it.
  if (scheme_of(url) == "blob") url.remove_prefix(5);
  const auto parsed = parse_absolute_url(url);
  return parsed && is_local(parsed->origin());
}

bool same_origin(std::string_view a, std::string_view b) {
  const auto first = parse_absolute_url(a), second = parse_absolute_url(b);
  return first && second && first->origin() == second->origin();
}

}  // namespace

bool may_open_outside(std::string_view url) {
  const std::string scheme = scheme_of(url);
  if (scheme == "mailto") return true;
  return (scheme == "http" || scheme == "https") && parse_absolute_url(url).has_value();
}

NavigationVerdict decide_navigation(const Navigation& navigation,
                                    const std::function<bool(std::string_view origin)>& is_local) {
  const bool local = local_address(navigation.url, is_local);
  if (navigation.new_window) {
    // There is one web view: a new window never opens one, nor loads here.
    if (local || !(navigation.link_click || navigation.user_gesture)) return NavigationVerdict::refuse;
    return may_open_outside(navigation.url) ? NavigationVerdict::open_outside : NavigationVerdict::refuse;
  }
  // A data: address is the page's own content (a download link, mostly); as a
  // page it has an opaque origin that can call nothing, and Alt+Left leaves it.
  if (!navigation.link_click || local || scheme_of(navigation.url) == "data") return NavigationVerdict::load;
  if (!navigation.from.empty() && !local_address(navigation.from, is_local) &&
      same_origin(navigation.url, navigation.from))
    return NavigationVerdict::load;
  // A link the user followed out of the application's pages.
  return may_open_outside(navigation.url) ? NavigationVerdict::open_outside : NavigationVerdict::refuse;
}

std::string navigation_note(const Navigation& navigation, NavigationVerdict verdict) {
  const std::string what = navigation.new_window ? "a new window for " : "a link to ";
  switch (verdict) {
    case NavigationVerdict::open_outside:
      return "ZORVA Workspace: " + what + navigation.url + " opens in the desktop's default application.";
    case NavigationVerdict::refuse:
      return "ZORVA Workspace: " + what + navigation.url +
             " was not opened: the workspace keeps to one window, and hands only http, https and mailto addresses "
             "to the desktop.";
    case NavigationVerdict::load: break;
  }
  return {};
}

}  // namespace zorva::shell
