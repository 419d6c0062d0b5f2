#pragma once
// The paths the user handed over (chosen in a dialog, dropped on the app's
// own page) as they are kept between runs, so that yesterday's folder is not
// refused today. Each is kept with what it named (device and inode, birth
// time where the file system keeps one, and owner) and counts again only
// while the same path, with no link anywhere on it, still names that very
// object: a folder replaced by another, even one that took its inode, or
// swapped for a link, is forgotten rather than followed. The app's own saves
// carry a file's identity forward (follow_replacement). Plain data and
// functions.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "files/file_identity.h"

namespace zorva::permissions {

struct RememberedPath {
  std::string path;  // absolute, with no link on it (prepare_path's form)
  bool folder = false;
  bool recursive = false;  // a folder with everything below it, not only its entries
  std::uint64_t device = 0, inode = 0;
  // Both none in a store of an earlier version; a birth time of 0 where the
  // file system keeps none.
  std::optional<std::int64_t> born_ns;
  std::optional<std::uint32_t> owner;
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
// device, inode, birth time and kind, and the same owner (an entry of an
// earlier version, kept without them: owned by this user).
bool still_names_the_same(const RememberedPath& entry);

// A save put `after` in the place of `before`: entries of files that named
// `before` name `after` now. Whether any did.
bool follow_replacement(std::vector<RememberedPath>& paths, const files::FileIdentity& before,
                        const files::FileIdentity& after);

// `entry` first; an older entry of the same path goes, and the oldest past
// the bound.
void put_first(std::vector<RememberedPath>& paths, RememberedPath entry);

}  // namespace zorva::permissions
