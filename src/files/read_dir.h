#pragma once
#include <string_view>
#include <vector>

#include "common/error.h"
#include "files/file_entry.h"

namespace zorva::files {

// Lists the visible entries of a directory (names not beginning with "."),
// folders first, then by the Unicode default full lower-case mapping of the
// names compared as UTF-8 bytes; stable. Errors: "Directory not found: <path>"
// when the path cannot be examined or is not a directory (links followed); the
// system error text when it cannot be opened or read, or when an entry's
// attributes cannot be read. An entry that vanishes before its attributes are
// read is left out.
Result<std::vector<FileEntry>> read_dir(std::string_view path);

// Sorts entries into listing order (exposed for tests).
void sort_entries(std::vector<FileEntry>& entries);

}  // namespace zorva::files
