#pragma once
// Who speaks for the app: a frame only while the window's top document is one
// of the app's own pages. Under a top document of another origin (the app's
// page navigated away, a foreign page that frames the app's address) every
// call is that foreign page's, whichever frame makes it: the page chooses the
// frame's address, size and what lies over it.

#include <string>
#include <string_view>

#include "shell/access_policy.h"

namespace zorva::shell::transport {

// Whether the window's top document, at address `uri` (null or empty before
// the first one), is one of the app's own pages.
bool is_local_top(const AccessPolicy& access, const char* uri);

// The call message `text` ("<origin>\n…") made a foreign caller's: its origin
// becomes the opaque "null", which no grant admits.
void speak_as_foreign(std::string& text);

}  // namespace zorva::shell::transport
