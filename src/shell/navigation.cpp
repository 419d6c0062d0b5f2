#include "shell/navigation.h"

#include "common/text.h"
#include "shell/url.h"

namespace zorva::shell {
namespace {

std::string scheme_of(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) return {};
  return ascii_lower(url.substr(0, colon));
}

// A blob's address is of the origin inside it.
std::string_view without_blob(std::string_view url) {
  if (scheme_of(url) == "blob") url.remove_prefix(5);
  return url;
}

bool local_address(std::string_view url, const std::function<bool(std::string_view)>& is_local) {
  const auto parsed = parse_absolute_url(without_blob(url));
  return parsed && is_local(parsed->origin());
}

bool same_origin(std::string_view a, std::string_view b) {
  const auto first = parse_absolute_url(without_blob(a)), second = parse_absolute_url(without_blob(b));
  return first && second && first->origin() == second->origin();
}

// What the window itself may show: web pages and the page's own content. The
// engine ends the page's process rather than load another local scheme
// (file:, view-source: and the like) there.
bool loadable_in_window(std::string_view url) {
  const std::string scheme = scheme_of(url);
  return scheme == "http" || scheme == "https" || scheme == "data" || scheme == "blob" || scheme == "about";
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
  const bool from_local = !navigation.from.empty() && local_address(navigation.from, is_local);
  // The desktop is handed an address only for the user's own activation, once
  // per click or key, and never for a frame of another origin.
  const auto outside = [&] {
    const bool asked =
        navigation.user_gesture && !navigation.gesture_spent && !(from_local && navigation.input_in_foreign_frame);
    return asked && may_open_outside(navigation.url) ? NavigationVerdict::open_outside : NavigationVerdict::refuse;
  };
  if (navigation.new_window) {
    // There is one web view: a new window never opens one, nor loads here.
    if (local) return NavigationVerdict::refuse;
    return outside();
  }
  if (!local && !loadable_in_window(navigation.url)) {
    return navigation.link_click ? outside() : NavigationVerdict::refuse;
  }
  // A data: address is the page's own content (a download link, mostly); as a
  // page it has an opaque origin that can call nothing, and Alt+Left leaves it.
  if (!navigation.link_click || local || scheme_of(navigation.url) == "data") return NavigationVerdict::load;
  if (!navigation.from.empty() && !from_local && same_origin(navigation.url, navigation.from))
    return NavigationVerdict::load;
  // A link followed out of the application's pages.
  return outside();
}

std::string address_for_desktop(std::string_view url) {
  if (scheme_of(url) != "mailto") return std::string(url);
  std::string_view rest = url.substr(url.find(':') + 1);
  rest = rest.substr(0, rest.find('#'));
  const std::size_t question = rest.find('?');
  std::string out = "mailto:" + std::string(rest.substr(0, question));
  if (question == std::string_view::npos) return out;
  std::string_view fields = rest.substr(question + 1);
  char separator = '?';
  while (!fields.empty()) {
    const std::size_t amp = fields.find('&');
    const std::string_view field = fields.substr(0, amp);
    fields = amp == std::string_view::npos ? std::string_view() : fields.substr(amp + 1);
    const std::size_t equals = field.find('=');
    const auto name = percent_decode(field.substr(0, equals));
    if (!name) continue;
    const std::string lower = ascii_lower(*name);
    if (lower != "to" && lower != "cc" && lower != "bcc" && lower != "subject" && lower != "body") continue;
    out += separator;
    out += lower;
    if (equals != std::string_view::npos) out += field.substr(equals);
    separator = '&';
  }
  return out;
}

MessageDialog not_opened_notice(std::string_view address, bool no_handler, std::string_view reason) {
  // A dialog's heading is one line: a long address is cut (at a character's start).
  constexpr std::size_t kShown = 120;
  std::string shown(address);
  if (shown.size() > kShown) {
    std::size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
    shown = shown.substr(0, cut) + "\u2026";
  }
  MessageDialog notice{.kind = MessageKind::warning, .buttons = {standard_label("_OK")}};
  if (no_handler) {
    notice.title = "No application is set to open " + shown;
    notice.message = "The desktop has no application for this kind of link.";
  } else {
    notice.title = "Could not open " + shown;
    notice.message = reason.empty() ? "The application for this kind of link did not start." : std::string(reason);
  }
  return notice;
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
