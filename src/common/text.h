#pragma once
// Text that comes from outside (file names, paths) made safe to send and show.

#include <optional>
#include <string>
#include <string_view>

namespace zorva {

// Converts bytes to UTF-8, replacing each maximal ill-formed sequence with
// U+FFFD. Valid UTF-8 comes back unchanged.
std::string repair_utf8(std::string_view bytes);

// ASCII letters made lower case, as schemes and hosts are compared; other
// bytes kept.
std::string ascii_lower(std::string_view text);

// %XX escapes decoded (any byte may come out); none when one is malformed.
std::optional<std::string> percent_decode(std::string_view text);

// A path as it stands in a URL that names it: controls, space, "%", "#",
// "?", "\\", the rest of the URL path percent-encode set (" < > ` { }") and
// bytes that are not UTF-8 written as %XX escapes; valid UTF-8 text kept as
// it is. percent_decode gives the path back.
std::string percent_encode_path(std::string_view path);

// The diagnostic form of a text: in double quotes, '"' and '\' escaped with a
// backslash, tab, CR, LF and NUL as \t \r \n \0, other unprintable characters
// as \u{hex}. Used in argument errors and watch error texts. Input must be UTF-8.
std::string debug_quoted(std::string_view text);

}  // namespace zorva
