#pragma once
// Where find in page stands among the matches it counted, as browsers show
// it ("3 of 19"). The engine counts the matches and steps round them; it does
// not say which one is selected, so the bar follows its own steps: the first
// search selects the first match, and each step goes one on or back,
// round past either end as the engine does.

#include <cstddef>
#include <string>

namespace zorva::shell {

// The engine counts up to this many; beyond it the bar says "more than".
inline constexpr std::size_t kMostMatchesCounted = 1000;

struct FindPosition {
  std::size_t count = 0;  // of the text searched for; past kMostMatchesCounted: more than that
  std::size_t at = 0;     // 1-based, the selected match; 0 with none

  // A new count for the text searched for anew: its first match is selected.
  void counted(std::size_t matches);
  // The engine went to the next match (or the one before).
  void stepped(bool backwards);
  // "3 of 19", "No matches", or "More than 1000 matches".
  std::string text() const;
};

}  // namespace zorva::shell
