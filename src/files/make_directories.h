#pragma once
// Creating a folder with its missing ancestors: the one "mkdir -p" of the
// file layer. Any thread.

#include <sys/types.h>

#include <string_view>

#include "common/error.h"
#include "common/rooted_path.h"

namespace zorva::files {

// The program's own form: `path` exactly as named (relative to the working
// directory, links followed, ".." an ordinary name). Folders that exist or
// appear meanwhile are fine; "" and "/" succeed.
Result<void> make_directories(std::string_view path, mode_t mode);

// The file-system service's form: each missing folder below the anchor, one
// name at a time from the anchor's descriptor, never through a link.
Result<void> make_directories(const RootedPath& path, mode_t mode);

}  // namespace zorva::files
