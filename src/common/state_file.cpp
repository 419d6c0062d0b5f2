#include "common/state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/unique_fd.h"

namespace zorva {

Result<std::optional<std::string>> read_state_file(const std::string& path, std::size_t most_bytes) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (!fd) {
    if (errno == ENOENT) return std::optional<std::string>{};
    return fail_errno(errno);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail_errno(errno);
  if (!S_ISREG(info.st_mode)) return fail("not a regular file");
  if (static_cast<std::size_t>(info.st_size) > most_bytes) return fail("larger than this file can be");
  std::string text(most_bytes + 1, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t read = ::read(fd.get(), text.data() + got, text.size() - got);
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return fail_errno(errno);
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  if (got > most_bytes) return fail("larger than this file can be");  // it grew while read
  text.resize(got);
  return std::optional<std::string>(std::move(text));
}

Result<void> make_private_folders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (!folder.empty() && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail_errno(errno);
    if (slash == std::string::npos) return {};
  }
}

Result<void> replace_state_file(const std::string& path, std::string_view text) {
  const std::string temporary = path + ".new";
  UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return fail_errno(errno);
  const auto written = [&]() -> Result<void> {
    // Mode 0600 even where an older file was left with a wider one.
    if (::fchmod(fd.get(), 0600) != 0) return fail_errno(errno);
    while (!text.empty()) {
      const ssize_t wrote = ::write(fd.get(), text.data(), text.size());
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote < 0) return fail_errno(errno);
      if (wrote == 0) return fail_errno(ENOSPC);
      text.remove_prefix(static_cast<std::size_t>(wrote));
    }
    if (::fdatasync(fd.get()) != 0) return fail_errno(errno);
    if (auto closed = fd.close(); !closed) return closed;
    if (::rename(temporary.c_str(), path.c_str()) != 0) return fail_errno(errno);
    return {};
  }();
  if (!written) {
    fd.reset();
    ::unlink(temporary.c_str());
  }
  return written;
}

}  // namespace zorva
