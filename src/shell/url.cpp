/*
 * Splits an absolute URL by hand into scheme, host, port and the rest, and joins the parts again
 * for output. The parser lower-cases scheme and host and fills in a known scheme's default port,
 * so an address with that port written out and one without it compare alike. Page addresses start
 * from a parsed start address and replace only its path part, so scheme, host and port carry over.
 */
#include "shell/url.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "common/text.h"

namespace zorva::shell {
namespace {

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  return std::nullopt;
}

}  // namespace

std::string Url::origin() const {
  std::string out = scheme + "://" + host;
  // An http URL with port 80 prints no port, one with 8080 prints ":8080". A scheme without a
  // default compares with an empty optional, so a port it has is printed.
  if (port && port != default_port(scheme)) out += ":" + std::to_string(*port);
  return out;
}

std::string Url::text() const { return origin() + path_and_rest; }

Result<Url> parse_absolute_url(std::string_view text) {
  const auto bad = [&](std::string_view why) {
    return fail("invalid URL `" + std::string(text) + "`: " + std::string(why));
  };
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return bad("relative URL without a base");
  const std::string_view scheme = text.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0])) ||
      !std::ranges::all_of(scheme, [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; }))
    return bad("relative URL without a base");
  std::string_view rest = text.substr(colon + 1);
  if (!rest.starts_with("//")) return bad("expected an authority after the scheme");
  rest.remove_prefix(2);
  // The authority ends at the first of these, so a colon or @ further on, in a path or query, is
  // not taken for a port or credentials.
  const auto authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  const std::string_view tail = authority_end == std::string_view::npos ? "" : rest.substr(authority_end);
  if (authority.find('@') != std::string_view::npos) return bad("credentials are not supported");

  Url url;
  url.scheme = ascii_lower(scheme);
  std::string_view host = authority;
  if (host.starts_with('[')) {
    const auto close = host.find(']');
    if (close == std::string_view::npos) return bad("invalid IPv6 address");
    // The brackets stay part of the host, so the address's own colons are not read as the port's:
    // "[::1]:3000" gives "[::1]" and leaves ":3000".
    host = authority.substr(0, close + 1);
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  if (host.empty()) return bad("empty host");
  url.host = ascii_lower(host);
  std::string_view port_text = authority.substr(host.size());
  if (!port_text.empty()) {
    // Only a bracketed host can reach this with something other than a colon, as in "[::1]x"; a
    // plain host was cut at its first colon.
    if (port_text[0] != ':') return bad("invalid host");
    port_text.remove_prefix(1);
    if (!port_text.empty()) {
      unsigned value = 0;
      auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), value);
      // The wider type lets 70000 parse and then fail the range check instead of wrapping; "80a"
      // fails because parsing stops before the end.
      if (ec != std::errc{} || end != port_text.data() + port_text.size() || value > 65535)
        return bad("invalid port number");
      url.port = static_cast<std::uint16_t>(value);
    }
  }
  if (!url.port) url.port = default_port(url.scheme);
  url.path_and_rest = tail.empty() || tail[0] != '/' ? "/" + std::string(tail) : std::string(tail);
  return url;
}

Url resolve_page_url(const Url& start, std::string_view page_path) {
  if (page_path == "index.html") return start;
  Url url = start;
  if (page_path.starts_with('/')) {
    url.path_and_rest = std::string(page_path);
  } else {
    // The query goes first, so a slash inside it is not taken for the last one of the path.
    // "/app/index.html?x=1" becomes "/app/", and page "help.html" then gives "/app/help.html".
    std::string base = start.path_and_rest.substr(0, start.path_and_rest.find_first_of("?#"));
    base.erase(base.rfind('/') + 1);
    url.path_and_rest = base + std::string(page_path);
  }
  return url;
}

}  // namespace zorva::shell
