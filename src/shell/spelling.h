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

}  // namespace zorva::shell
