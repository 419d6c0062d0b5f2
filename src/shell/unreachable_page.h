#pragma once
// The window's own page for a start address that does not answer (a
// development server not started yet): it says so, with the address and the
// reason, offers Retry, and tries again by itself every second, so the
// workspace appears as soon as its server does. Platform-free.

#include <string>
#include <string_view>

namespace zorva::shell {

// How often the page loads the address again.
inline constexpr int kUnreachableRetryMs = 1000;

std::string unreachable_page(std::string_view address, std::string_view reason);

// `text` safe inside HTML text and quoted attributes.
std::string html_escaped(std::string_view text);
// `text` as a string literal safe inside a script element.
std::string script_string(std::string_view text);

}  // namespace zorva::shell
