#pragma once
// A folder's entries with each one's status, read and written out in one
// pass: the folder is read in parts of whole records (getdents64), and each
// part's entries are looked up (statx from the folder's descriptor) and
// written while the next part is read. Once a folder proves larger than one
// read, a few more threads take parts as they come; the parts are joined in
// the folder's order. Any thread.

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "common/error.h"

namespace zorva::files {

// Writes one entry into `out`: its name as on disk (may not be UTF-8), its
// type (DT_DIR, DT_REG, DT_LNK…; a link as a link) and what statx(2) told of
// the entry itself, or null for an entry that went between the read and the
// look. Called from several threads at once, each with its own `out`.
using EntryWriter =
    std::function<void(std::string& out, std::string_view name, unsigned char type, const struct statx* status)>;

// The bytes of one read of the folder, and how many more threads at most take
// parts once there is a second one.
inline constexpr std::size_t kListingReadBytes = 16 * 1024;
inline constexpr unsigned kListingHelpers = 5;

// Appends each entry of `folder` (a descriptor opened O_RDONLY | O_DIRECTORY,
// not yet read) to `out` through `write`, in the folder's own order, with the
// fields of `mask` looked up without following a link or an automount. "."
// and "..", and the app's own temporary files, are left out. On a failing
// read, the system's text; `out` then holds part of the listing.
Result<void> write_entries_with_status(int folder, unsigned mask, std::string& out, const EntryWriter& write);

}  // namespace zorva::files
