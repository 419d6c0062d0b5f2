#include "services/fs_operations.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "files/file_ops.h"
#include "ipc/json_writer.h"

namespace zorva::services {
namespace {

std::unexpected<Error> failed(std::string_view action, const FsPath& path, int error) {
  return fail(std::string(action) + path.shown + " with error: " + system_error_text(error));
}

std::string millis(const struct statx_timestamp& t) {
  return std::to_string(static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000);
}

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int release() { return std::exchange(fd, -1); }
};

Result<std::size_t> write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return fail_errno(errno);
    if (wrote == 0) break;
    done += static_cast<std::size_t>(wrote);
  }
  return done;
}

}  // namespace

bool fs_exists(const FsPath& path) {
  struct stat info {};
  return ::stat(path.operate.c_str(), &info) == 0;
}

Result<std::string> fs_stat(const FsPath& path) {
  struct statx info {};
  if (::statx(AT_FDCWD, path.operate.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
    return failed("failed to get metadata of path: ", path, errno);
  const auto number = [](auto value) { return std::to_string(value); };
  const auto flag = [](bool value) { return std::string(value ? "true" : "false"); };
  const mode_t mode = info.stx_mode;
  return "{\"isFile\":" + flag(S_ISREG(mode)) + ",\"isDirectory\":" + flag(S_ISDIR(mode)) +
         ",\"isSymlink\":" + flag(S_ISLNK(mode)) + ",\"size\":" + number(info.stx_size) +
         ",\"mtime\":" + millis(info.stx_mtime) + ",\"atime\":" + millis(info.stx_atime) +
         ",\"birthtime\":" + ((info.stx_mask & STATX_BTIME) ? millis(info.stx_btime) : "null") +
         ",\"readonly\":" + flag((mode & 0222) == 0) + ",\"fileAttribues\":null" +
         ",\"dev\":" + number(makedev(info.stx_dev_major, info.stx_dev_minor)) + ",\"ino\":" + number(info.stx_ino) +
         ",\"mode\":" + number(mode) + ",\"nlink\":" + number(info.stx_nlink) + ",\"uid\":" + number(info.stx_uid) +
         ",\"gid\":" + number(info.stx_gid) + ",\"rdev\":" + number(makedev(info.stx_rdev_major, info.stx_rdev_minor)) +
         ",\"blksize\":" + number(info.stx_blksize) + ",\"blocks\":" + number(info.stx_blocks) + "}";
}

Result<std::string> fs_read_dir(const FsPath& path) {
  DIR* dir = ::opendir(path.operate.c_str());
  if (!dir) return failed("failed to read directory at path: ", path, errno);
  const int fd = ::dirfd(dir);
  std::string out = "[";
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat info {};
      if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
        type = S_ISDIR(info.st_mode)   ? DT_DIR
               : S_ISLNK(info.st_mode) ? DT_LNK
               : S_ISREG(info.st_mode) ? DT_REG
                                       : DT_UNKNOWN;
    }
    if (out.size() > 1) out += ',';
    out += "{\"name\":";
    json::append_string(out, name);
    out += std::string(",\"isDirectory\":") + (type == DT_DIR ? "true" : "false") +
           ",\"isFile\":" + (type == DT_REG ? "true" : "false") +
           ",\"isSymlink\":" + (type == DT_LNK ? "true" : "false") + "}";
  }
  const int error = errno;
  ::closedir(dir);
  if (error) return failed("failed to read directory at path: ", path, error);
  return out + "]";
}

Result<std::string> fs_read_file(const FsPath& path) {
  Fd file{::open(path.operate.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return failed("failed to open file at path: ", path, errno);
  struct stat info {};
  std::string bytes;
  if (::fstat(file.fd, &info) == 0 && S_ISREG(info.st_mode)) bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::array<char, 256 * 1024> chunk;
  for (;;) {
    const ssize_t got = ::read(file.fd, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failed("failed to read file as text at path: ", path, errno);
    if (got == 0) return bytes;
    bytes.append(chunk.data(), static_cast<std::size_t>(got));
  }
}

LineReader::~LineReader() { ::close(fd_); }

Result<std::string> LineReader::next() {
  std::lock_guard lock(mutex_);
  for (;;) {
    if (const std::size_t lf = buffer_.find('\n'); lf != std::string::npos) {
      std::string line = buffer_.substr(0, lf);
      buffer_.erase(0, lf + 1);
      if (line.ends_with('\r')) line.pop_back();
      return line + '\0';
    }
    if (at_eof_) {
      if (buffer_.empty()) {
        ended_ = true;
        return std::string(1, '\1');
      }
      return std::exchange(buffer_, {}) + '\0';  // the last line, without its LF
    }
    std::array<char, 64 * 1024> chunk;
    const ssize_t got = ::read(fd_, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail("failed to read line with error: " + system_error_text(errno));
    if (got == 0) at_eof_ = true;
    buffer_.append(chunk.data(), static_cast<std::size_t>(got > 0 ? got : 0));
  }
}

Result<std::unique_ptr<LineReader>> fs_open_lines(const FsPath& path) {
  const int fd = ::open(path.operate.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed("failed to open file at path: ", path, errno);
  return std::make_unique<LineReader>(fd);
}

OpenFile::~OpenFile() { ::close(fd_); }

Result<std::size_t> OpenFile::write(std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  auto wrote = write_all(fd_, bytes);
  if (!wrote) return fail("failed to write bytes to file with error: " + wrote.error().text);
  return wrote;
}

Result<std::unique_ptr<OpenFile>> fs_open(const FsPath& path, const OpenOptions& o) {
  const bool writes = o.write || o.append;
  int flags = O_CLOEXEC | (o.read && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY);
  if (o.append) flags |= O_APPEND;
  if (o.truncate) flags |= O_TRUNC;
  if (o.create_new) {
    flags |= O_CREAT | O_EXCL;
  } else if (o.create) {
    flags |= O_CREAT;
  }
  // Creating or truncating needs write access, as does opening with no access asked for.
  if ((!o.read && !writes) || ((o.truncate || o.create || o.create_new) && !writes))
    return failed("failed to open file at path: ", path, EINVAL);
  const int fd = ::open(path.operate.c_str(), flags | o.custom_flags, o.mode);
  if (fd < 0) return failed("failed to open file at path: ", path, errno);
  return std::make_unique<OpenFile>(fd);
}

Result<void> fs_write_file(const FsPath& path, std::string_view bytes, const WriteOptions& o) {
  int flags = O_WRONLY | O_CLOEXEC | (o.append ? O_APPEND : O_TRUNC);
  if (o.create_new) {
    flags |= O_CREAT | O_EXCL;
  } else if (o.create) {
    flags |= O_CREAT;
  }
  Fd file{::open(path.operate.c_str(), flags, o.mode)};
  if (file.fd < 0) return failed("failed to open file at path: ", path, errno);
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  if (auto wrote = write_all(file.fd, {data, bytes.size()}); !wrote)
    return fail("failed to write bytes to file at path: " + path.shown + " with error: " + wrote.error().text);
  if (::close(file.release()) != 0) return failed("failed to write bytes to file at path: ", path, errno);
  return {};
}

Result<void> fs_mkdir(const FsPath& path, bool recursive, unsigned mode) {
  if (!recursive) {
    if (::mkdir(path.operate.c_str(), mode) != 0) return failed("failed to create directory at path: ", path, errno);
    return {};
  }
  // Each missing folder from the outermost in; one that appears meanwhile is fine.
  for (std::size_t slash = 1; slash != std::string::npos;) {
    slash = path.operate.find('/', slash + 1);
    const std::string folder = path.operate.substr(0, slash);
    if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST)
      return failed("failed to create directory at path: ", path, errno);
  }
  struct stat info {};
  if (::stat(path.operate.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return failed("failed to create directory at path: ", path, EEXIST);
  return {};
}

Result<void> fs_remove(const FsPath& path, bool recursive) {
  struct stat info {};
  if (::lstat(path.operate.c_str(), &info) != 0) return failed("failed to remove path: ", path, errno);
  if (recursive && S_ISDIR(info.st_mode)) {
    if (auto removed = files::delete_path(path.operate); !removed)
      return fail("failed to remove path: " + path.shown + " with error: " + removed.error().text);
    return {};
  }
  const int result = S_ISDIR(info.st_mode) ? ::rmdir(path.operate.c_str()) : ::unlink(path.operate.c_str());
  if (result != 0) return failed("failed to remove path: ", path, errno);
  return {};
}

Result<void> fs_rename(const FsPath& from, const FsPath& to) {
  if (::rename(from.operate.c_str(), to.operate.c_str()) != 0)
    return fail("failed to rename old path: " + from.shown + " to new path: " + to.shown +
                " with error: " + system_error_text(errno));
  return {};
}

}  // namespace zorva::services
