#pragma once
// The first start after the engine's folders got the program's name: the old
// site data is copied over on a thread of its own while the main loop turns,
// and a small window says so when the copy takes more than a moment, so the
// user is never left without a window. Returns when every copy has ended;
// what failed goes to standard error (and is tried again at the next start).
// Main thread, before the application's windows exist.

#include <string>
#include <utility>
#include <vector>

namespace zorva::shell::gtk {

void carry_over_showing_progress(const std::vector<std::pair<std::string, std::string>>& earlier_to_now,
                                 const std::string& title);

// The engine's folders follow the program's name; before it had one they
// were the engine's folders for nameless programs: their site data and
// caches are carried over to the named ones, once.
void carry_over_engine_folders(const std::string& program_name, const std::string& title);

}  // namespace zorva::shell::gtk
