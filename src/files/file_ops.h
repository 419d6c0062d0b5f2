#pragma once
// Whole-file reads and writes and the tree-changing commands. Paths are used
// exactly as sent; a path holding a NUL never reaches the system ("file name
// contained an unexpected NUL byte"); every system failure is returned as the
// system error text. Nothing is kept open after a call.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace zorva::files {

// A file's whole content: bytes, held in a string so that the answer to the
// page can take them over without a copy.
struct FileContent {
  std::string bytes;
};

// The file's whole content (links followed). "out of memory" when its
// reported size cannot be reserved; a folder fails at the first read.
Result<FileContent> read_file(std::string_view path);

// Creates the missing parents (lexical parent rule), then saves `content` as
// the file's whole content (see save_file.h: the old content or the new,
// never a mix; a new file is made 0666 less the umask; a link is written
// through).
Result<void> write_file(std::string_view path, std::span<const std::uint8_t> content);

// A folder (links followed for the test) is removed depth first, never
// following a link inside it; a link to a folder loses only the link; anything
// else is unlinked. Entries that vanish meanwhile are passed over.
Result<void> delete_path(std::string_view path);

// One rename(2): no copy fallback, no parent creation.
Result<void> rename_path(std::string_view from, std::string_view to);

// Creates the folder and its missing ancestors, outermost first. Succeeds for
// an existing folder, "" and "/"; folders that appear meanwhile are accepted.
Result<void> create_directory(std::string_view path);

}  // namespace zorva::files
