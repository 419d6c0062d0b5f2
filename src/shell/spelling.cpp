/*
 * Reduces name lists in two independent passes, each keeping the first of equals so the caller's
 * order of preference survives.
 */
#include "shell/spelling.h"

#include <algorithm>
#include <string_view>

namespace zorva::shell {

std::vector<std::string> spelling_languages(const std::vector<std::string>& locale_names) {
  std::vector<std::string> languages;
  for (const std::string& name : locale_names) {
    // Cut before the checks below: "C.UTF-8" becomes "C" and is skipped, and "de_CH.UTF-8" then
    // "de_CH" give one entry. A name with neither mark stays whole.
    const std::string language = name.substr(0, name.find_first_of(".@"));
    if (language.empty() || language == "C" || language == "POSIX") continue;
    if (std::ranges::find(languages, language) == languages.end()) languages.push_back(language);
  }
  return languages;
}

std::vector<std::string> one_dictionary_per_language(const std::vector<std::string>& loaded) {
  // "en_US", "en-GB" and "en" are all English; the language is what comes
  // before the territory.
  const auto language_of = [](std::string_view name) { return name.substr(0, name.find_first_of("_-")); };
  std::vector<std::string> chosen;
  for (const std::string& name : loaded) {
    // Compared with the names already kept: after "en_US", "en" is dropped but "de" stays.
    const bool taken = std::ranges::any_of(chosen, [&](const std::string& c) { return language_of(c) == language_of(name); });
    if (!taken) chosen.push_back(name);
  }
  return chosen;
}

}  // namespace zorva::shell
