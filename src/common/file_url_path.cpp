/*
 * Reduces the text to a path in a fixed order: clean the characters, cut the query and fragment,
 * check the host, then decode.
 */
#include "common/file_url_path.h"

#include "common/text.h"

namespace zorva {

std::optional<std::string> file_url_path(std::string_view after_scheme) {
  std::string rest;
  for (const char c : after_scheme) {
    if (c == '\t' || c == '\n' || c == '\r') continue;
    rest += c == '\\' ? '/' : c;
  }
  // Cut before decoding, so an escaped mark stays in the path: "/a%3Fb?x" gives "/a?b".
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::string_view path = rest;
  if (path.starts_with("//")) {
    path.remove_prefix(2);
    const std::size_t slash = path.find('/');
    const auto host = percent_decode(path.substr(0, slash));
    if (!host) return std::nullopt;
    if (!host->empty() && ascii_lower(*host) != "localhost") return std::nullopt;
    path = slash == std::string_view::npos ? std::string_view("/") : path.substr(slash);
  }
  const auto decoded = percent_decode(path);
  // Checked after decoding, since "%00" only becomes a NUL there.
  if (!decoded || decoded->find('\0') != std::string::npos) return std::nullopt;
  return decoded->starts_with('/') ? *decoded : "/" + *decoded;
}

}  // namespace zorva
