#pragma once
// The floor of a whole-file save, for the benchmarks: the bytes written to a
// new file beside the target, flushed (fdatasync) and renamed over it, as
// the app's save does (its folder flush comes after the answer, so it is
// left out here too).

#include <string>
#include <string_view>
#include <vector>

namespace zorva::bench {

// `pieces` in order as the new content of `target`; false when any step failed.
bool save_durably(const std::string& target, const std::vector<std::string_view>& pieces);

}  // namespace zorva::bench
