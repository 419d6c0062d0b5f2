#pragma once
// Where the web engine keeps a page's site data follows the program's name.
// Builds before the program had a name kept it in the engine's shared folder
// for nameless programs; the first start with a name carries a copy over, so
// what pages stored is not lost (the shared folder stays for whoever else
// uses it).

#include <string>

namespace zorva::shell {

// Whether `earlier` is there to carry over and `now` is not yet.
bool site_data_to_carry_over(const std::string& earlier, const std::string& now);

// Copies the folder `earlier` to `now` when `now` does not exist yet and
// `earlier` does: whole or not at all (into a sibling first, then renamed).
// The first failure stops it and nothing is installed, so the next start
// tries again. What went wrong, or empty. Only the launch that holds the
// single-instance claim may call it: it removes what an interrupted copy
// left. Any thread.
std::string carry_over_site_data(const std::string& earlier, const std::string& now);

}  // namespace zorva::shell
