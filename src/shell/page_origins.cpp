/*
 * Compares the parts of an origin as exact text, without parsing or changing case.
 */
#include "shell/page_origins.h"

#include <algorithm>

namespace zorva::shell {

bool is_local_origin(const PageOrigins& origins, std::string_view origin) {
  const std::size_t separator = origin.find("://");
  // An opaque origin, serialized as "null", has no separator and ends here as remote.
  if (separator == std::string_view::npos || separator == 0) return false;
  const std::string_view scheme = origin.substr(0, separator);
  // The port stays in: "localhost:80" is not "localhost".
  const std::string_view authority = origin.substr(separator + 3);
  if (scheme == origins.content_scheme && authority == "localhost") return true;
  if (origin == origins.start_origin) return true;
  return std::ranges::find(origins.custom_schemes, scheme) != origins.custom_schemes.end();
}

}  // namespace zorva::shell
