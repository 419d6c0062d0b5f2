#include "files/rooted_open.h"

#include <fcntl.h>

#include "files/io.h"

namespace zorva::files {
namespace {

constexpr std::uint64_t kStayInside = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;

SysResult<UniqueFd> open_with(int at, const std::string& path, int flags, mode_t mode, std::uint64_t resolve) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
  how.mode = (flags & O_CREAT) ? mode : 0;  // openat2 refuses a mode it would not use
  how.resolve = resolve;
  for (int tries = 0;; ++tries) {
    const int fd = io().open_at(at, path.c_str(), how);
    if (fd >= 0) return UniqueFd(fd);
    // EAGAIN: the kernel saw a rename race while checking the walk stayed
    // inside; the walk is safe to repeat.
    if ((errno != EAGAIN && errno != EINTR) || tries == 8) return std::unexpected(errno);
  }
}

// "/", held for the process: every walk starts there.
SysResult<int> root() {
  static const int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(EBADF);
  return fd;
}

}  // namespace

SysResult<UniqueFd> open_anchor(std::string_view canonical) {
  if (!canonical.starts_with('/')) return std::unexpected(EINVAL);
  const auto from = root();
  if (!from) return std::unexpected(from.error());
  return open_with(*from, canonical.size() == 1 ? "." : std::string(canonical.substr(1)), O_PATH | O_DIRECTORY, 0,
                   kStayInside);
}

SysResult<UniqueFd> open_beneath(int anchor, std::string_view below, int flags, mode_t mode) {
  return open_with(anchor, below.empty() ? std::string(".") : std::string(below), flags, mode, kStayInside);
}

SysResult<UniqueFd> open_rooted(const RootedPath& path, int flags, mode_t mode) {
  if (path.folder_only) {
    if (flags & O_CREAT) return std::unexpected(EISDIR);
    flags |= O_DIRECTORY;
  }
  // One walk over the anchor's names and those below it, none of them a
  // link: the same as opening the anchor, then what lies below it, in half
  // the system's path work.
  if (!path.anchor.starts_with('/')) return std::unexpected(EINVAL);
  const auto from = root();
  if (!from) return std::unexpected(from.error());
  const std::string whole = path.whole();
  return open_with(*from, whole.size() == 1 ? "." : whole.substr(1), flags, mode, kStayInside);
}

SysResult<EntryAt> open_entry(const RootedPath& path) {
  auto anchor = open_anchor(path.anchor);
  if (!anchor) return std::unexpected(anchor.error());
  const std::size_t slash = path.below.rfind('/');
  if (slash == std::string::npos) return EntryAt{std::move(*anchor), path.below};
  auto folder = open_beneath(anchor->get(), std::string_view(path.below).substr(0, slash), O_PATH | O_DIRECTORY);
  if (!folder) return std::unexpected(folder.error());
  return EntryAt{std::move(*folder), path.below.substr(slash + 1)};
}

}  // namespace zorva::files
