#pragma once
// Absolute addresses: just enough parsing to validate the start addresses,
// resolve the window's page path and compare origins.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"

namespace zorva::shell {

struct Url {
  std::string scheme;  // lower case
  std::string host;    // lower case
  std::optional<std::uint16_t> port;
  std::string path_and_rest;  // path, query and fragment, "/" at least for hierarchical URLs

  // scheme://host[:port], the form of an HTTP Origin header (default ports omitted).
  std::string origin() const;
  std::string text() const;
};

// Parses an absolute URL with an authority (scheme://host[:port][/path]).
// Fails for a relative reference, a missing host or a bad port.
Result<Url> parse_absolute_url(std::string_view text);

// The window's page address: the start address itself when the page path is
// exactly "index.html", else the path resolved against it as a relative reference.
Url resolve_page_url(const Url& start, std::string_view page_path);

}  // namespace zorva::shell
