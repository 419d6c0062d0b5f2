#pragma once
// What one page may hold at once. Generous for real use; a page past a limit
// gets a clear error naming it, and keeps everything it already holds.

#include <cstddef>

namespace zorva::ipc {

// Open files and line readers of one page (each holds a descriptor). The
// process raises its own descriptor limit to the system's at start-up, far
// above this.
inline constexpr std::size_t kMaxOpenFilesPerPage = 1024;

}  // namespace zorva::ipc
