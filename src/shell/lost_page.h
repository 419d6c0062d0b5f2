#pragma once
// The window's own page for a page that did not come back after its process
// ended: reloaded, and reloaded once more past every cache, its scripts still
// never ran (a service worker that no longer answers, a server that hangs).
// It says so and offers Reload and Quit; each button goes to an address of
// its own that only this page knows, which the window takes instead of
// loading it. Platform-free.

#include <string>
#include <string_view>

namespace zorva::shell {

struct LostPageChoices {
  std::string reload;  // the address the Reload button goes to
  std::string quit;    // the one Quit goes to
};

// The addresses of the choices for `token`, a secret of the window's.
LostPageChoices lost_page_choices(std::string_view token);

// The page itself, for the page that was at `address`.
std::string lost_page(std::string_view address, const LostPageChoices& choices);

}  // namespace zorva::shell
