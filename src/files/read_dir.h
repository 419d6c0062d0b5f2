#pragma once
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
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

// The two system calls a listing makes per entry, behind a seam so tests can
// make them fail the way a changing disk does.
struct DirectoryReader {
  // The next entry's name, or nullopt at the end of the stream; on a failure,
  // nullopt with `error` set to the errno.
  std::function<std::optional<std::string>(int& error)> next;
  // lstat of one entry, relative to the open directory: 0 or an errno.
  std::function<int(const std::string& name, struct stat& info)> attributes;
};

// Reads every entry through `reader` and builds the sorted listing; `prefix`
// is the listing path with its trailing "/".
Result<std::vector<FileEntry>> collect_entries(DirectoryReader& reader, const std::string& prefix);

}  // namespace zorva::files
