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

// Removes the folder `name` in `parent_fd` and everything in it, never
// following a link. A name that has vanished is not an error.
Result<void> remove_tree_at(int parent_fd, const char* name) {
  const int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    if (errno == ENOTDIR || errno == ELOOP) {
      // Replaced by a file or a link since it was listed: unlink that instead.
      if (::unlinkat(parent_fd, name, 0) == 0 || errno == ENOENT) return {};
    }
    return fail_errno(errno);
  }
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    const int error = errno;
    ::close(fd);
    return fail_errno(error);
  }
  Result<void> result;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      if (errno != 0) result = fail_errno(errno);
      break;
    }
    const std::string_view entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") continue;
    bool folder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info;
      if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) continue;
        result = fail_errno(errno);
        break;
      }
      folder = S_ISDIR(info.st_mode);
    }
    if (folder) {
      result = remove_tree_at(fd, entry->d_name);
      if (!result) break;
    } else if (::unlinkat(fd, entry->d_name, 0) != 0 && errno != ENOENT) {
      result = fail_errno(errno);
      break;
    }
  }
  ::closedir(dir);
  if (!result) return result;
  if (::unlinkat(parent_fd, name, AT_REMOVEDIR) != 0 && errno != ENOENT) return fail_errno(errno);
  return {};
}

}  // namespace

Result<FileContent> read_file(std::string_view path) {
  if (has_nul(path)) return fail_nul();
  const std::string c_path(path);
  Fd fd(::open(c_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return fail_errno(errno);
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) return fail_errno(errno);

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
  Fd fd(::open(c_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return fail_errno(errno);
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
  const std::string c_path(path);
  if (!is_dir(c_path)) {
    if (::unlink(c_path.c_str()) != 0) return fail_errno(errno);
    return {};
  }
  struct stat own;
  if (::lstat(c_path.c_str(), &own) != 0) return fail_errno(errno);
  if (S_ISLNK(own.st_mode)) {
    // A link to a folder: remove the link, never what it points to.
    if (::unlink(c_path.c_str()) != 0) return fail_errno(errno);
    return {};
  }
  return remove_tree_at(AT_FDCWD, c_path.c_str());
}

Result<void> rename_path(std::string_view from, std::string_view to) {
  if (has_nul(from) || has_nul(to)) return fail_nul();
  if (::rename(std::string(from).c_str(), std::string(to).c_str()) != 0) return fail_errno(errno);
  return {};
}

}  // namespace zorva::files
