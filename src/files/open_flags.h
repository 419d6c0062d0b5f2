#pragma once
// The open(2) flags of the file-system service's `open`, from its named
// options and the page's `customFlags`.

#include <cstdint>
#include <expected>

#include "common/error.h"

namespace zorva::files {

struct OpenOptions {
  bool read = false, write = false, append = false, truncate = false, create = false, create_new = false;
};

// The page's `customFlags` when every flag in it changes neither what
// happens to the data nor which file is opened (O_NOATIME, O_SYNC, O_DSYNC,
// O_NOFOLLOW, O_NONBLOCK, O_CLOEXEC); otherwise the reason, naming the first
// other flag, or saying that the value does not fit an int.
Result<int> custom_open_flags(std::int64_t custom);

// The access, creation and truncation flags, from the named options only;
// EINVAL for an open that asks for no access, or creates or truncates
// without write access.
std::expected<int, int> open_flags(const OpenOptions& options);

}  // namespace zorva::files
