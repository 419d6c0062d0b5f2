#pragma once
// What becomes of a navigation of a window's page. The workspace stays in its
// window: an address the user follows out of it (a link, a new window) opens
// in the desktop's own application for it, and only for web and mail
// addresses, since handing any other scheme to the system opener could run
// programs. What the user did not start (redirects, scripts that set
// `location`) goes ahead as in a browser, so a sign-in flow can leave and
// come back. A `blob:` address belongs to the origin inside it, and a link to
// a `data:` address (a download, mostly) stays in the window. On a page that
// is not the application's own (a sign-in flow), links within that page's
// own site stay in the window too. Only a link the user activated reaches the
// desktop, one per click or key, and never one of a foreign frame. A window
// loads only web, data, blob and about: addresses and the application's own:
// the engine ends the page's process rather than load another local scheme
// (a redirect to file:), so such a navigation is refused before it sees it,
// whatever started it. Plain logic.

#include <functional>
#include <string>
#include <string_view>

#include "shell/dialogs.h"

namespace zorva::shell {

struct Navigation {
  std::string url;
  std::string from;  // the page the window shows

  bool link_click = false;    // the activation of a link (by the user or a script)
  bool new_window = false;    // target=_blank, window.open
  bool user_gesture = false;  // started by a click or a key (a script's click inside one counts)
  // On one of the application's pages, the user's last input went to a frame
  // of another origin: nothing that frame starts reaches the desktop.
  bool input_in_foreign_frame = false;
  // An address already went to the desktop for the user's last input: one
  // click or key hands over one address, however many links a script clicks.
  bool gesture_spent = false;
};

enum class NavigationVerdict {
  load,          // in the window, as asked
  open_outside,  // not in the window: the desktop's default application for it opens it
  refuse,        // neither: nothing happens (the page's console says why)
};

// `is_local(origin)` tells the application's own pages from others.
NavigationVerdict decide_navigation(const Navigation& navigation,
                                    const std::function<bool(std::string_view origin)>& is_local);

// Whether a URL's scheme is one the desktop may be handed: http, https, mailto.
bool may_open_outside(std::string_view url);

// The address as the desktop is handed it. A mailto: address keeps only its
// recipients and its to, cc, bcc, subject and body fields (named in any case
// or encoding): a mail client that honours "attach" would attach whatever
// file the page named. Other addresses are handed as they are.
std::string address_for_desktop(std::string_view url);

// What the user is told when the desktop could not open `address`: no
// application of its takes such addresses, or the one that does failed
// (`reason`, the system's words).
MessageDialog not_opened_notice(std::string_view address, bool no_handler, std::string_view reason);

// The line for the page's console when a navigation is refused or sent out.
std::string navigation_note(const Navigation& navigation, NavigationVerdict verdict);

}  // namespace zorva::shell
