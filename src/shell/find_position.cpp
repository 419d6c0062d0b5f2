#include "shell/find_position.h"

#include "common/texts.h"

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
  if (count == 0) return tr("No matches");
  if (count > kMostMatchesCounted)
    // TRANSLATORS: {count} is the most the bar counts (1000).
    return filled(tr("More than {count} matches"), "count", std::to_string(kMostMatchesCounted));
  // TRANSLATORS: the selected match ({at}) among all of them ({count}), as in "3 of 19".
  return filled(filled(tr("{at} of {count}"), "at", std::to_string(at)), "count", std::to_string(count));
}

}  // namespace zorva::shell
