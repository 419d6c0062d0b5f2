#pragma once
// The way in for the file-system service: every path it touches is opened
// from a descriptor of the folder that the scope admitted it under, one name
// at a time, never through a link and never above that folder (openat2 with
// RESOLVE_BENEATH and RESOLVE_NO_SYMLINKS). A folder on the way that another
// program swapped for a link fails with ELOOP instead of leading elsewhere.
// The paths given are the scope's, already free of links; any thread.

#include <string>
#include <string_view>

#include "common/rooted_path.h"
#include "files/descriptor_io.h"

namespace zorva::files {

// The anchor folder itself, opened O_PATH from "/" with no link followed.
SysResult<UniqueFd> open_anchor(std::string_view canonical);

// `below` inside the folder `anchor` ("" is the folder itself). O_CLOEXEC is
// always added; `mode` only counts with O_CREAT.
SysResult<UniqueFd> open_beneath(int anchor, std::string_view below, int flags, mode_t mode = 0);

// The whole path: its anchor, then what lies below it. A path that named a
// folder only opens a folder (ENOTDIR otherwise, EISDIR for a create).
SysResult<UniqueFd> open_rooted(const RootedPath& path, int flags, mode_t mode = 0);

// The folder that holds the path's last name, opened O_PATH, and that name:
// for operations on the entry itself (remove, rename, mkdir), which must act
// on a link as a link.
struct EntryAt {
  UniqueFd folder;
  std::string name;
};
SysResult<EntryAt> open_entry(const RootedPath& path);

}  // namespace zorva::files
