#include "files/descriptor_io.h"

#include <fcntl.h>

#include <algorithm>
#include <new>
#include <stdexcept>

#include "common/huge_pages.h"
#include "common/paths.h"
#include "common/try.h"
#include "files/io.h"

namespace zorva::files {

Result<std::string> read_all(int fd, std::size_t expected_size) {
  std::string bytes;
  try {
    // One byte more than the size, so a file of exactly that size ends with
    // a zero-length read rather than a regrowth.
    bytes.reserve(expected_size + 1);
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  } catch (const std::length_error&) {
    return fail("out of memory");
  }
  prefer_huge_pages(bytes.data(), bytes.capacity());
  Io& system = io();
  for (;;) {
    if (bytes.size() == bytes.capacity()) bytes.reserve(std::max<std::size_t>(bytes.capacity() * 2, 8192));
    const std::size_t filled = bytes.size();
    const std::size_t room = std::min(bytes.capacity() - filled, kMaxIo);
    ssize_t got = 0;
    int error = 0;
    // Read straight into the string's spare room, without zeroing it first.
    bytes.resize_and_overwrite(filled + room, [&](char* data, std::size_t) {
      got = system.read(fd, data + filled, room);
      if (got < 0) error = errno;
      return filled + static_cast<std::size_t>(std::max<ssize_t>(got, 0));
    });
    if (got < 0) {
      if (error == EINTR) continue;
      return fail_errno(error);
    }
    if (got == 0) return bytes;
  }
}

Result<std::size_t> write_all(int fd, std::span<const std::uint8_t> bytes) {
  Io& system = io();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = system.write(fd, bytes.data() + done, std::min(bytes.size() - done, kMaxIo));
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno);
    }
    if (wrote == 0) break;
    done += static_cast<std::size_t>(wrote);
  }
  return done;
}

Result<struct stat> require_file_or_folder(int fd) {
  struct stat info;
  if (io().fstat(fd, &info) != 0) return fail_errno(errno);
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return fail_not_regular();
  return info;
}

Result<UniqueFd> open_file_by_name(std::string_view path, int flags, mode_t mode) {
  if (has_nul(path)) return fail_nul();
  const std::string c_path(path);
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_NONBLOCK | O_CLOEXEC);
  how.mode = (flags & O_CREAT) ? mode : 0;  // openat2 refuses a mode it would not use
  UniqueFd fd(io().open_at(AT_FDCWD, c_path.c_str(), how));
  if (!fd) {
    // A FIFO opened for writing with no reader answers ENXIO rather than block.
    if (errno == ENXIO) return fail_not_regular();
    return fail_errno(errno);
  }
  ZORVA_TRY_VOID(require_file_or_folder(fd.get()));
  return fd;
}

}  // namespace zorva::files
