#pragma once
// Where the web engine keeps a page's site data follows the program's name.
// Builds before the program had a name kept it in the engine's shared folder
// for nameless programs; the first start with a name carries a copy over, so
// what pages stored is not lost (the shared folder stays for whoever else
// uses it).

#include <string>

namespace zorva::shell {

// Copies the folder `earlier` to `now` when `now` does not exist yet and
// `earlier` does: whole or not at all (into a sibling first, then renamed).
// What went wrong, or empty.
std::string carry_over_site_data(const std::string& earlier, const std::string& now);

}  // namespace zorva::shell
