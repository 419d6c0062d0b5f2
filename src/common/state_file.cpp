/*
 * Reads a small file whole within a size limit, and creates folders along a path.
 */
#include "common/state_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/unique_fd.h"

namespace zorva {

Result<std::optional<std::string>> read_state_file(const std::string& path, std::size_t most_bytes) {
  // O_NONBLOCK lets the open of a FIFO return at once, so that the check for a regular file can
  // refuse it.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (!fd) {
    if (errno == ENOENT) return std::optional<std::string>{};
    return fail_errno(errno);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail_errno(errno);
  if (!S_ISREG(info.st_mode)) return fail("not a regular file");
  if (static_cast<std::size_t>(info.st_size) > most_bytes) return fail("larger than this file can be");
  // One byte more than allowed: filling it shows that the file outgrew the limit after fstat.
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
  // Parents come first: "/a/b" makes "/a", then "/a/b". The search starts at 1 to skip the root's
  // slash.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    // A folder that already exists is accepted and keeps its mode.
    if (!folder.empty() && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail_errno(errno);
    if (slash == std::string::npos) return {};
  }
}

}  // namespace zorva
