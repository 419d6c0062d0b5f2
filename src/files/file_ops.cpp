#include "files/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>
#include <utility>
#include <string>

#include "common/huge_pages.h"
#include "files/path.h"

namespace zorva::files {
namespace {

// Linux moves at most this much in one read or write call.
constexpr std::size_t kMaxIo = 0x7ffff000;

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

bool is_dir(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Result<void> make_dir(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return {};
  return fail_errno(errno);
}

// At most this many folders of a tree being removed are held open at once.
// The walk closes the shallower ones as it goes down and reopens each through
// ".." on the way up, so any depth works within an ordinary open-file limit.
constexpr std::size_t kMaxOpenFolders = 48;

// One folder on the way down a tree being removed.
struct Level {
  std::string name;  // within the level above
  dev_t device = 0;  // identity, checked whenever the folder is reopened
  ino_t inode = 0;
  DIR* stream = nullptr;  // null while closed to stay under the bound
};

struct Levels {
  int base_fd;  // the folder that holds the top level
  std::vector<Level> levels;

  ~Levels() {
    for (Level& level : levels)
      if (level.stream) ::closedir(level.stream);
  }

  std::size_t open_count() const {
    return static_cast<std::size_t>(std::ranges::count_if(levels, [](const Level& l) { return l.stream; }));
  }

  int fd_of(std::size_t i) const { return i == 0 ? base_fd : ::dirfd(levels[i - 1].stream); }

  // Opens `name` inside the folder `at` as a level; fails with the errno:
  // ENOENT when it vanished, ENOTDIR or ELOOP when it is no folder.
  static std::expected<Level, int> open_level(int at, const std::string& name) {
    const int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::unexpected(errno);
    struct stat info;
    DIR* stream = ::fstat(fd, &info) == 0 ? ::fdopendir(fd) : nullptr;
    if (!stream) {
      const int error = errno;
      ::close(fd);
      return std::unexpected(error);
    }
    return Level{name, info.st_dev, info.st_ino, stream};
  }

  // Reopens the folder above `child` (which is open) through "..", after a
  // deeper walk closed it. Only the folder that was there is accepted: one
  // that is no longer the same fails the removal rather than touch another.
  Result<void> reopen_parent_of(const Level& child) {
    Level& parent = levels.back();
    auto above = open_level(::dirfd(child.stream), "..");
    if (!above) return fail_errno(above.error());
    if (above->device != parent.device || above->inode != parent.inode) {
      ::closedir(above->stream);
      return fail_errno(ESTALE);
    }
    parent.stream = above->stream;
    return {};
  }

  // Closes the shallowest open levels (never the top one) until under the bound.
  void make_room() {
    for (std::size_t i = 1; i + 1 < levels.size() && open_count() >= kMaxOpenFolders; ++i) {
      if (levels[i].stream) {
        ::closedir(levels[i].stream);
        levels[i].stream = nullptr;
      }
    }
  }
};

// Removes the folder `name` in `parent_fd` and everything in it, depth first,
// never following a link. A name that vanishes meanwhile is not an error.
Result<void> remove_tree_at(int parent_fd, const std::string& name) {
  Levels walk{parent_fd, {}};
  {
    auto top = Levels::open_level(parent_fd, name);
    if (!top) {
      if (top.error() == ENOENT) return {};
      if (top.error() == ENOTDIR || top.error() == ELOOP) {
        // Replaced by a file or a link since it was looked at: unlink that instead.
        if (::unlinkat(parent_fd, name.c_str(), 0) == 0 || errno == ENOENT) return {};
        return fail_errno(errno);
      }
      return fail_errno(top.error());
    }
    walk.levels.push_back(std::move(*top));
  }
  while (!walk.levels.empty()) {
    DIR* stream = walk.levels.back().stream;  // the deepest level is always open
    const int fd = ::dirfd(stream);
    bool descended = false;
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(stream);
      if (!entry) {
        if (errno != 0) return fail_errno(errno);
        break;
      }
      const std::string_view entry_name = entry->d_name;
      if (entry_name == "." || entry_name == "..") continue;
      bool folder = entry->d_type == DT_DIR;
      if (entry->d_type == DT_UNKNOWN) {
        struct stat info;
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
          if (errno == ENOENT) continue;
          return fail_errno(errno);
        }
        folder = S_ISDIR(info.st_mode);
      }
      if (!folder) {
        if (::unlinkat(fd, entry->d_name, 0) != 0 && errno != ENOENT) return fail_errno(errno);
        continue;
      }
      auto child = Levels::open_level(fd, entry->d_name);
      if (!child) {
        if (child.error() == ENOENT) continue;
        if (child.error() == ENOTDIR || child.error() == ELOOP) {
          if (::unlinkat(fd, entry->d_name, 0) != 0 && errno != ENOENT) return fail_errno(errno);
          continue;
        }
        return fail_errno(child.error());
      }
      walk.levels.push_back(std::move(*child));
      walk.make_room();
      descended = true;
      break;
    }
    if (descended) continue;
    // Everything inside is gone: remove the folder itself from the level above.
    Level done = std::move(walk.levels.back());
    walk.levels.pop_back();
    const auto closed = [&done] { ::closedir(std::exchange(done.stream, nullptr)); };
    if (!walk.levels.empty() && !walk.levels.back().stream) {
      auto open = walk.reopen_parent_of(done);
      if (!open) {
        closed();
        return open;
      }
    }
    closed();
    if (::unlinkat(walk.fd_of(walk.levels.size()), done.name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
      return fail_errno(errno);
  }
  return {};
}

// The path without the "/" and "/." that end it, so that its last component
// is the entry itself ("a/b/", "a/b/." and "a/b//./" are "a/b"). The root and
// paths made only of such parts stay as they are.
std::string_view without_trailing_separators(std::string_view path) {
  std::string_view rest = path;
  for (;;) {
    if (rest.size() > 1 && rest.ends_with('/')) {
      rest.remove_suffix(1);
    } else if (rest.size() > 2 && rest.ends_with("/.")) {
      rest.remove_suffix(2);
    } else {
      break;
    }
  }
  return rest == "." || rest.empty() ? path : rest;
}

// The failure for a special file (a FIFO, a socket, a device) that read_file
// or write_file will not touch: opening or reading one could block forever or
// never end.
std::unexpected<Error> fail_not_regular() { return fail("not a regular file"); }

}  // namespace

Result<FileContent> read_file(std::string_view path) {
  if (has_nul(path)) return fail_nul();
  const std::string c_path(path);
  // Without blocking: opening a FIFO would otherwise wait for a writer.
  Fd fd(::open(c_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return fail_errno(errno);
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) return fail_errno(errno);
  // A folder fails at its first read, with the system's own text.
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return fail_not_regular();

  FileContent content;
  std::string& bytes = content.bytes;
  try {
    // The reported size plus one byte, so a file of exactly that size ends
    // with a zero-length read rather than a regrowth.
    bytes.reserve(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)) + 1);
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  } catch (const std::length_error&) {
    return fail("out of memory");
  }
  prefer_huge_pages(bytes.data(), bytes.capacity());
  for (;;) {
    if (bytes.size() == bytes.capacity()) bytes.reserve(std::max<std::size_t>(bytes.capacity() * 2, 8192));
    const std::size_t filled = bytes.size();
    const std::size_t room = std::min(bytes.capacity() - filled, kMaxIo);
    ssize_t got = 0;
    int error = 0;
    // Read straight into the string's spare room, without zeroing it first.
    bytes.resize_and_overwrite(filled + room, [&](char* data, std::size_t) {
      got = ::read(fd.get(), data + filled, room);
      if (got < 0) error = errno;
      return filled + static_cast<std::size_t>(std::max<ssize_t>(got, 0));
    });
    if (got < 0) {
      if (error == EINTR) continue;
      return fail_errno(error);
    }
    if (got == 0) break;
  }
  return content;
}

Result<void> create_directory(std::string_view path) {
  if (path.empty() || !lexical_parent(path)) return {};
  // Walk up until a folder can be made or exists, noting the missing ones.
  std::vector<std::string> missing;
  std::string current(path);
  for (;;) {
    if (has_nul(current)) return fail_nul();
    if (::mkdir(current.c_str(), 0777) == 0) break;
    const int error = errno;
    if (error != ENOENT) {
      if (is_dir(current)) break;
      return fail_errno(error);
    }
    missing.push_back(current);
    const auto parent = lexical_parent(current);
    // The empty path and the root are never tried.
    if (!parent || parent->empty() || !lexical_parent(*parent)) break;
    current = *parent;
  }
  // Outermost first. One that another process made meanwhile is fine.
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
    if (auto made = make_dir(*folder); !made && !is_dir(*folder)) return made;
  }
  return {};
}

Result<void> write_file(std::string_view path, std::span<const std::uint8_t> content) {
  if (const auto parent = lexical_parent(path); parent && !parent->empty()) {
    if (auto made = create_directory(*parent); !made) return made;
  }
  if (has_nul(path)) return fail_nul();
  const std::string c_path(path);
  // Without blocking: opening a FIFO would otherwise wait for a reader.
  Fd fd(::open(c_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666));
  if (fd.get() < 0) {
    const int error = errno;
    struct stat info;
    if (error == ENXIO && ::stat(c_path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return fail_not_regular();
    return fail_errno(error);
  }
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) return fail_errno(errno);
  if (!S_ISREG(info.st_mode)) return fail_not_regular();
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t put = ::write(fd.get(), content.data() + written, std::min(content.size() - written, kMaxIo));
    if (put < 0) {
      if (errno == EINTR) continue;
      return fail_errno(errno);
    }
    if (put == 0) return fail("failed to write whole buffer");
    written += static_cast<std::size_t>(put);
  }
  if (::close(fd.release()) != 0 && errno != EINTR) return fail_errno(errno);
  return {};
}

Result<void> delete_path(std::string_view path) {
  if (has_nul(path)) return fail_nul();
  // The entry itself, however the path ends: "link/" and "link/." would
  // otherwise resolve a link and reach into the folder it points to.
  const std::string entry(without_trailing_separators(path));
  struct stat own;
  if (::lstat(entry.c_str(), &own) == 0) {
    // A link, to a folder or not, loses only the link.
    if (S_ISLNK(own.st_mode)) return ::unlink(entry.c_str()) == 0 ? Result<void>() : fail_errno(errno);
    if (S_ISDIR(own.st_mode)) return remove_tree_at(AT_FDCWD, entry);
  }
  if (::unlink(std::string(path).c_str()) != 0) return fail_errno(errno);
  return {};
}

Result<void> rename_path(std::string_view from, std::string_view to) {
  if (has_nul(from) || has_nul(to)) return fail_nul();
  if (::rename(std::string(from).c_str(), std::string(to).c_str()) != 0) return fail_errno(errno);
  return {};
}

}  // namespace zorva::files
