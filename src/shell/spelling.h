#pragma once
// Spell checking follows the user's languages: the locale names the system
// gives, most preferred first ("de_CH.UTF-8", "de_CH", "de", "C"), as the
// dictionaries are named ("de_CH", "de").

#include <string>
#include <vector>

namespace zorva::shell {

// Each language once, in order, without encoding or modifier; none for the
// C and POSIX locales.
std::vector<std::string> spelling_languages(const std::vector<std::string>& locale_names);

// Where the locale names no language with a dictionary (C, POSIX, C.UTF-8,
// common in containers and on servers): English, when its dictionary is there.
inline constexpr const char* kFallbackSpellingLanguage = "en_US";

// Of the dictionaries that loaded, most preferred first, the first of each
// language ("en_US" of "en_US" and "en"): two of one language would each
// list every suggestion, so the menu would offer each twice.
std::vector<std::string> one_dictionary_per_language(const std::vector<std::string>& loaded);

}  // namespace zorva::shell
