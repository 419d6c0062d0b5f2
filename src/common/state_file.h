#pragma once
// The app's own small files in its state folder (the window's state, the
// paths the user chose): read whole, with a bound. They are written by
// files/state_writer.h, through the one save path.

#include <cstddef>
#include <optional>
#include <string>

#include "common/error.h"

namespace zorva {

// The file's text; none when there is no file. Only a regular file that is
// not a link is read (a FIFO put there would otherwise hold the start), and
// only up to `most_bytes`: a larger one fails.
Result<std::optional<std::string>> read_state_file(const std::string& path, std::size_t most_bytes);

// The folder and any missing parent, each made private (mode 0700).
Result<void> make_private_folders(const std::string& path);


}  // namespace zorva
