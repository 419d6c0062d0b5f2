#pragma once
// Reading and writing whole descriptors, and opening files without blocking:
// the loops every file command shares. Failures carry the system error text.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "common/error.h"
#include "common/unique_fd.h"

namespace zorva::files {

// A failure as the errno, for callers that decide on it (ENOENT, ELOOP…).
template <class T>
using SysResult = std::expected<T, int>;

// Linux moves at most this much in one read or write call.
inline constexpr std::size_t kMaxIo = 0x7ffff000;

// The failure for a FIFO, socket or device: reading one could block forever
// or never end, so no file command touches them.
inline std::unexpected<Error> fail_not_regular() { return fail("not a regular file"); }

// Everything left to read from `fd`. `expected_size` (the file's size) sizes
// the buffer once; a file that grows meanwhile is still read to its end.
// "out of memory" when that size cannot be reserved.
Result<std::string> read_all(int fd, std::size_t expected_size);

// Writes `bytes`, retrying short writes. The count written: all of them,
// unless the system accepted nothing at some point.
Result<std::size_t> write_all(int fd, std::span<const std::uint8_t> bytes);

// Fails unless `fd` is a regular file or a folder (a folder fails later, at
// its first read, with the system's own text).
Result<struct stat> require_file_or_folder(int fd);

// Opens `path` as the program's own commands do: exactly as named, links
// followed, relative to the working directory. O_NONBLOCK is added so that a
// FIFO cannot hold the open; the result is checked with
// require_file_or_folder. O_CLOEXEC is always added.
Result<UniqueFd> open_file_by_name(std::string_view path, int flags, mode_t mode = 0);

}  // namespace zorva::files
