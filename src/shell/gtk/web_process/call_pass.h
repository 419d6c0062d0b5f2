#pragma once
// The pass that a fetch call carries out of the page's process. The
// web-process module makes one secret per process and gives it, with the
// native call function, only to frames that speak for the app; the page's
// transport puts it at the head of a fetch call's path. A request to the
// call scheme without it is cancelled before it leaves the process, so a
// foreign frame's body, of any size, never reaches the shell. The pass is no
// credential: the module takes it off before the request goes on, and the
// shell still decides every caller by its origin.

#include <optional>
#include <string>
#include <string_view>

namespace zorva::shell::gtk {

// Where a fetch call's address starts, pass or not (page_scripts/transport.js).
inline constexpr std::string_view kCallEndpoint = "zorva://localhost/";

// `uri` ("zorva://localhost/<pass>/<command>...") as the shell is to see it,
// without the pass ("zorva://localhost/<command>..."); nothing when it does
// not carry `pass` right after the endpoint, or `pass` is empty.
std::optional<std::string> without_call_pass(std::string_view uri, std::string_view pass);

}  // namespace zorva::shell::gtk
