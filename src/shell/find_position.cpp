#include "shell/find_position.h"

namespace zorva::shell {

void FindPosition::counted(std::size_t matches) {
  count = matches;
  at = matches == 0 ? 0 : 1;
}

void FindPosition::stepped(bool backwards) {
  if (count == 0 || count > kMostMatchesCounted) return;
  at = backwards ? (at + count - 2) % count + 1 : at % count + 1;
}

std::string FindPosition::text() const {
  if (count == 0) return "No matches";
  if (count > kMostMatchesCounted) return "More than " + std::to_string(kMostMatchesCounted) + " matches";
  return std::to_string(at) + " of " + std::to_string(count);
}

}  // namespace zorva::shell
