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

// The diagnostic form of a text: in double quotes, '"' and '\' escaped with a
// backslash, tab, CR, LF and NUL as \t \r \n \0, other unprintable characters
// as \u{hex}. Used in argument errors and watch error texts. Input must be UTF-8.
std::string debug_quoted(std::string_view text);

}  // namespace zorva
