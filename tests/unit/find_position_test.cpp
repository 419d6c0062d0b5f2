// Which match of how many find in page shows, as the user steps round them.

#include "shell/find_position.h"

#include <gtest/gtest.h>

#include <vector>

namespace zorva::shell {
namespace {

TEST(FindPosition, StepsRoundTheMatchesBothWaysAndSaysWhereItIs) {
  struct Case {
    std::size_t matches;
    std::vector<bool> steps;  // true: the match before
    std::string shown;
  };
  const std::vector<Case> cases = {
      {3, {}, "1 of 3"},
      {3, {false}, "2 of 3"},
      {3, {false, false, false}, "1 of 3"},  // round past the end
      {3, {true}, "3 of 3"},                 // and back past the start
      {3, {false, true}, "1 of 3"},
      {1, {false, true, true}, "1 of 1"},
      {0, {false, true}, "No matches"},
      {kMostMatchesCounted, {true}, "1000 of 1000"},
      {kMostMatchesCounted + 1, {false}, "More than 1000 matches"},
  };
  for (const Case& each : cases) {
    FindPosition position;
    position.stepped(false);  // a step before any search is nothing
    position.counted(each.matches);
    for (const bool backwards : each.steps) position.stepped(backwards);
    EXPECT_EQ(position.text(), each.shown) << each.matches << " matches, " << each.steps.size() << " steps";
  }
  FindPosition searched_anew;
  searched_anew.counted(5);
  searched_anew.stepped(false);
  searched_anew.counted(4);  // the text changed
  EXPECT_EQ(searched_anew.text(), "1 of 4");
}

}  // namespace
}  // namespace zorva::shell
