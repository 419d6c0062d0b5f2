/*
 * Checks the two list steps behind the choice of spelling dictionaries: locale names become
 * language names, then loaded dictionaries are thinned to one per language, with the earlier entry
 * winning in both.
 */
#include "shell/spelling.h"

#include <gtest/gtest.h>

namespace zorva::shell {
namespace {

TEST(Spelling, LanguagesComeFromTheLocaleNamesInOrderEachOnce) {
  using Names = std::vector<std::string>;
  // The codeset goes before duplicates are dropped, so de_CH.UTF-8 and de_CH yield one de_CH.
  EXPECT_EQ(spelling_languages({"de_CH.UTF-8", "de_CH", "de.UTF-8", "de", "C.UTF-8", "C"}), (Names{"de_CH", "de"}));
  EXPECT_EQ(spelling_languages({"sr_RS.UTF-8@latin", "sr_RS@latin", "sr_RS", "sr", "C"}), (Names{"sr_RS", "sr"}));
  EXPECT_EQ(spelling_languages({"C.UTF-8", "C", "POSIX"}), Names{}) << "no language of its own: the fallback's";
}

TEST(Spelling, OneDictionaryPerLanguageTheMostPreferred) {
  using Names = std::vector<std::string>;
  // Order beats detail: en listed first shuts out en_GB.
  const std::vector<std::pair<Names, Names>> cases = {
      {{"en_US", "en"}, {"en_US"}},
      {{"de_CH", "de", "fr_CH", "fr"}, {"de_CH", "fr_CH"}},
      {{"en", "en_GB"}, {"en"}},
      {{"en-GB", "en_US"}, {"en-GB"}},
      {{"pt_BR", "pt_PT"}, {"pt_BR"}},
      {{}, {}},
  };
  for (const auto& [loaded, chosen] : cases) EXPECT_EQ(one_dictionary_per_language(loaded), chosen);
}

}  // namespace
}  // namespace zorva::shell
