#pragma once
// Spell checking in the engine, in the user's languages (shell/spelling.h).

#include <webkit/webkit.h>

namespace zorva::shell::gtk {

// Misspelt words are underlined in the user's languages, one dictionary each;
// in English where the locale names none that has a dictionary.
void check_spelling(WebKitWebContext* web);

}  // namespace zorva::shell::gtk
