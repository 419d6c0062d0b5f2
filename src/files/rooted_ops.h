#pragma once
// The file-system service's operations, each on a path the scope admitted
// (see rooted_open.h: opened from the anchor, never through a link). Failures
// carry the system error text; the service names the action and the path.
// Special files (FIFOs, sockets, devices) are refused without blocking.
// Any thread.

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/rooted_path.h"
#include "common/unique_fd.h"
#include "files/entries_with_status.h"
#include "files/tree.h"

namespace zorva::files {

// Whether something is there (false where a name on the way is missing).
Result<bool> exists(const RootedPath& path);

// What statx tells of the path, with its birth time where the file system keeps one.
Result<struct statx> status(const RootedPath& path);

// Hands each of the folder's entries to `each`, in the folder's own order: its
// name as on disk (may not be UTF-8) and its type (DT_DIR, DT_REG, DT_LNK…;
// a link is listed as a link).
Result<void> list_folder(const RootedPath& path,
                         const std::function<void(std::string_view name, unsigned char type)>& each);

// A file time in milliseconds since 1970, as the page's clocks count.
inline std::int64_t to_millis(const struct statx_timestamp& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// As list_folder, each entry written into `out` by `write` with the fields
// of `mask` that statx(2) gives for the entry itself (a link's own), looked
// up from the folder's descriptor in the same pass (see
// entries_with_status.h: a large folder is shared between threads).
Result<void> write_folder_with_status(const RootedPath& path, unsigned mask, std::string& out,
                                      const EntryWriter& write);

// Opens a regular file (or a folder, which then fails at its first read)
// with `flags`, and tells what it is. O_CLOEXEC and O_NONBLOCK are added: a
// FIFO cannot hold the open, and a regular file ignores the latter. "not a
// regular file" for anything else.
struct OpenedFile {
  UniqueFd fd;
  struct stat info;
};
Result<OpenedFile> open_file(const RootedPath& path, int flags, mode_t mode = 0);

// mkdir of the entry itself (a link in its place is "File exists").
Result<void> make_folder(const RootedPath& path, mode_t mode);

// Removes the entry itself: a link as a link, a file, an empty folder, or
// with `recursive` a folder and everything below it. Before a recursive
// removal touches anything, `admitted` is asked of every entry below the
// folder (by its path relative to it); its first failure is returned and
// nothing is removed. It is asked again as each entry goes.
Result<void> remove_entry(const RootedPath& path, bool recursive, const EntryCheck& admitted);

// Renames the entry itself (a link moves as a link).
Result<void> rename_entry(const RootedPath& from, const RootedPath& to);

}  // namespace zorva::files
