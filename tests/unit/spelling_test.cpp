#include "shell/spelling.h"

#include <gtest/gtest.h>

namespace zorva::shell {
namespace {

TEST(Spelling, LanguagesComeFromTheLocaleNamesInOrderEachOnce) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(spelling_languages({"de_CH.UTF-8", "de_CH", "de.UTF-8", "de", "C.UTF-8", "C"}), (Names{"de_CH", "de"}));
  EXPECT_EQ(spelling_languages({"sr_RS.UTF-8@latin", "sr_RS@latin", "sr_RS", "sr", "C"}), (Names{"sr_RS", "sr"}));
  EXPECT_EQ(spelling_languages({"C.UTF-8", "C", "POSIX"}), Names{}) << "no language: no spell checking";
}

}  // namespace
}  // namespace zorva::shell
