#pragma once
// The paths the user handed over (chosen in a dialog, dropped on the app's
// own page) as they are kept between runs, so that yesterday's folder is not
// refused today. Each is kept with what it named (device and inode) and
// counts again only while the same path, with no link anywhere on it, still
// names that very object: a folder replaced by another, or swapped for a
// link, is forgotten rather than followed. Plain data and functions.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace zorva::permissions {

struct RememberedPath {
  std::string path;  // absolute, with no link on it (prepare_path's form)
  bool folder = false;
  bool recursive = false;  // a folder with everything below it, not only its entries
  std::uint64_t device = 0, inode = 0;
  bool operator==(const RememberedPath&) const = default;
};

// Kept at most; the one chosen longest ago goes first.
inline constexpr std::size_t kMostRememberedPaths = 64;

// Newest first. Paths are written as file URLs: a name that is not UTF-8
// comes back byte for byte.
std::string remembered_paths_json(std::span<const RememberedPath> paths);
// The failure says what is wrong with the text; at most kMostRememberedPaths
// entries are taken.
Result<std::vector<RememberedPath>> parse_remembered_paths(std::string_view text);

// What `path` names now, in prepared form, with its identity (a folder is
// `recursive` as asked, a file never); the system's text when it is gone.
Result<RememberedPath> identify(std::string_view path, bool recursive);
// Whether `entry` still names what it named: no link on its path, the same
// device and inode, the same kind.
bool still_names_the_same(const RememberedPath& entry);

// `entry` first; an older entry of the same path goes, and the oldest past
// the bound.
void put_first(std::vector<RememberedPath>& paths, RememberedPath entry);

}  // namespace zorva::permissions
