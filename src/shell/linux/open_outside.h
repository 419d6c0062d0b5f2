#pragma once
// Handing an address to the desktop's own application for it. Main thread.

#include <string>

namespace zorva::shell::linux {

// Opens `uri` with the desktop's default application for its scheme: through
// the OpenURI portal when one runs on the session bus, else GIO's default
// handler. Returns at once; a failure is one line on standard error. The
// caller decides which addresses may go (see navigation.h).
void open_outside(const std::string& uri);

}  // namespace zorva::shell::linux
