#include "files/path.h"

#include <optional>
#include <vector>

namespace zorva::files {

std::optional<std::string> lexical_parent(std::string_view path) {
  // Find where the last remaining component starts.
  const bool absolute = path.starts_with('/');
  std::optional<std::size_t> last_start;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    const std::size_t start = i;
    while (i < path.size() && path[i] != '/') ++i;
    const std::string_view text = path.substr(start, i - start);
    if (text.empty()) continue;
    if (text == "." && !(start == 0 && !absolute)) continue;
    last_start = start;
  }
  if (!last_start) return std::nullopt;  // "", "/" and the like: no parent
  // The text before it, without the separators and "." components that end it;
  // a lone root "/" stays.
  std::string_view before = path.substr(0, *last_start);
  for (;;) {
    if (before.size() > 1 && before.ends_with('/')) {
      before.remove_suffix(1);
    } else if (before.ends_with("/.")) {
      before.remove_suffix(1);
    } else {
      break;
    }
  }
  return std::string(before);
}

}  // namespace zorva::files
