#pragma once
// Handing an address to the desktop's own application for it. Main thread.

#include <functional>
#include <string>

namespace zorva::shell::linux {

// Why the desktop did not open an address.
struct NotOpened {
  std::string uri;
  bool no_handler = false;  // no application of the desktop's takes such addresses
  std::string reason;       // the system's words
};

// Opens `uri` with the desktop's default application for its scheme: through
// the OpenURI portal when one runs on the session bus, else GIO's default
// handler. Returns at once; a failure is one line on standard error, and
// `failed` (when given) hears of it later on the main thread, so the user can
// be told. The caller decides which addresses may go (see navigation.h).
void open_outside(const std::string& uri, std::function<void(const NotOpened&)> failed = {});

}  // namespace zorva::shell::linux
