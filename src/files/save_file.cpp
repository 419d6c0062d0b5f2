#include "files/save_file.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "common/unique_fd.h"
#include "files/descriptor_io.h"
#include "files/folder_flusher.h"
#include "files/io.h"
#include "files/temporary_records.h"

namespace zorva::files {
namespace {

constexpr std::uint64_t kNoLinks = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
// A temporary file is written in pieces of this size, so a quit stops a
// large save within one piece.
constexpr std::size_t kPiece = 8 << 20;
constexpr unsigned kIdentityMask = STATX_BASIC_STATS | STATX_BTIME;

using Saved = std::expected<void, SaveFailure>;

std::unexpected<SaveFailure> failed(SaveStep step, int errnum) {
  return std::unexpected(SaveFailure{step, {system_error_text(errnum)}});
}
std::unexpected<SaveFailure> failed(SaveStep step, Error error) {
  return std::unexpected(SaveFailure{step, std::move(error)});
}

struct Listener {
  std::mutex mutex;
  ReplacementListener told;
};
Listener& listener() {
  static Listener* the = new Listener;  // never destroyed: saves may run while the process ends
  return *the;
}

void tell_replaced(const FileIdentity& before, const FileIdentity& after) {
  ReplacementListener told;
  {
    std::lock_guard lock(listener().mutex);
    told = listener().told;
  }
  if (told) told(before, after);
}

int open_in(int folder, const char* name, int flags, mode_t mode, std::uint64_t resolve) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
  how.mode = (flags & O_CREAT) ? mode : 0;
  how.resolve = resolve;
  for (int tries = 0;; ++tries) {
    const int fd = io().open_at(folder, name, how);
    if (fd >= 0 || (errno != EINTR && errno != EAGAIN) || tries == 8) return fd;
  }
}

// Failures that say the folder or the disk will not take a second copy of
// the file, where writing in place (after reserving the room) still can.
bool no_room_for_a_copy(int errnum) {
  return errnum == EACCES || errnum == EPERM || errnum == EROFS || errnum == ENOSPC || errnum == EDQUOT ||
         errnum == EMLINK;
}

// The new content on its way, under a hidden name beside the target, which
// goes unless the save published it. A named file rather than an unnamed one
// (O_TMPFILE), whose events a watcher hears as "#<inode>": a name recorded
// before it is made is one that listings and watchers know to pass over.
class Temporary {
 public:
  Temporary(TemporaryRecord record, int folder, UniqueFd fd, std::string name)
      : record_(std::move(record)), folder_(folder), fd_(std::move(fd)), name_(std::move(name)) {}
  Temporary(Temporary&&) = default;
  ~Temporary() {
    if (!name_.empty()) io().unlinkat(folder_, name_.c_str(), 0);
  }

  int fd() const { return fd_.get(); }
  const char* name() const { return name_.c_str(); }
  // Closed before the rename, so that the last event of the target's name is
  // the rename itself.
  Result<void> close() { return fd_.close(); }
  void published() { name_.clear(); }

 private:
  TemporaryRecord record_;  // goes last, once the file is gone or published
  int folder_;
  UniqueFd fd_;
  std::string name_;
};

// Made with `mode` less the umask, as an open that makes a file gives it.
std::expected<Temporary, Error> make_temporary(int folder, FolderKey key, std::string_view beside, mode_t mode) {
  for (int tries = 0; tries < 8; ++tries) {
    auto record = TemporaryRecord::make(folder, key, beside);
    if (!record) return std::unexpected(record.error());
    std::string name = record->name();
    const int fd = open_in(folder, name.c_str(), O_CREAT | O_EXCL | O_WRONLY, mode, kNoLinks);
    if (fd >= 0) return Temporary(std::move(*record), folder, UniqueFd(fd), std::move(name));
    if (errno != EEXIST) return std::unexpected(fail_errno(errno).error());
  }
  return std::unexpected(fail_errno(EEXIST).error());
}

// What a save needs to know of the folder open as `folder`: its device and
// inode, and whether a name in it may not be replaced (an append-only or
// immutable folder lets a temporary file be made but never renamed over the
// file or removed). One statx, where the file system reports those two
// attributes; its flags are read only where it does not.
struct Folder {
  FolderKey key;
  bool keeps_names = false;
};
bool folder_keeps_names(int folder);
std::optional<Folder> folder_of(int folder) {
  struct statx info {};
  if (io().statx(folder, "", AT_EMPTY_PATH, STATX_INO, &info) != 0) return std::nullopt;
  Folder out{FolderKey{makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino}};
  constexpr std::uint64_t kKeepsNames = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
  if ((info.stx_attributes_mask & kKeepsNames) == kKeepsNames) {
    out.keeps_names = (info.stx_attributes & kKeepsNames) != 0;
  } else {
    // The folder is open as a path only, which takes no ioctl.
    const UniqueFd opened(io().openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    out.keeps_names = opened && folder_keeps_names(opened.get());
  }
  return out;
}

bool is_errno(const Error& error, int errnum) { return error.text == system_error_text(errnum); }

// All of `content` from the start of the temporary file, flushed. A quit
// stops it between two pieces: a save of one piece (every state file of the
// app's) finishes.
std::expected<void, Error> write_flushed(Temporary& temporary, std::span<const std::uint8_t> content) {
  for (std::size_t done = 0; done < content.size(); done += kPiece) {
    if (done > 0 && saves_ending()) return fail("the app is quitting: the save was stopped and the old content kept");
    const auto piece = content.subspan(done, std::min(kPiece, content.size() - done));
    auto wrote = write_all(temporary.fd(), piece);
    if (!wrote) return std::unexpected(wrote.error());
    if (*wrote < piece.size()) return fail("failed to write whole buffer");
  }
  if (io().fdatasync(temporary.fd()) != 0) return fail_errno(errno);
  return {};
}

// The names of a file's extended attributes, each ended by a NUL; nullopt
// when they cannot be read.
template <class List>
std::optional<std::vector<char>> attribute_names(List list) {
  std::vector<char> names(1024);
  for (;;) {
    const ssize_t listed = list(names.data(), names.size());
    if (listed >= 0) {
      names.resize(static_cast<std::size_t>(listed));
      return names;
    }
    if (errno == ENOTSUP) return std::vector<char>{};  // the file system keeps none
    if (errno != ERANGE) return std::nullopt;
    const ssize_t needed = list(nullptr, 0);
    if (needed < 0) return std::nullopt;
    names.resize(static_cast<std::size_t>(needed) + 1);
  }
}

template <class Each>
void each_name(const std::vector<char>& names, Each each) {
  for (std::size_t at = 0; at < names.size();) {
    const char* name = names.data() + at;
    at += std::strlen(name) + 1;
    each(name);
  }
}

// Every extended attribute of the old file onto the temporary one, and none
// it lacks (a default ACL of the folder gave the new file one): ACLs
// (system.posix_acl_*), the user's (user.*), the security labels the process
// can read. False when one cannot be read, set or removed: a replace would
// change it.
bool copy_attributes(int from, int to) {
  const auto names = attribute_names([&](char* list, std::size_t size) { return io().flistxattr(from, list, size); });
  const auto made = attribute_names([&](char* list, std::size_t size) { return io().flistxattr(to, list, size); });
  if (!names || !made) return false;
  bool copied = true;
  std::vector<char> value(4096);
  each_name(*names, [&](const char* name) {
    if (!copied) return;
    ssize_t size = -1;
    while (copied && (size = io().fgetxattr(from, name, value.data(), value.size())) < 0) {
      const ssize_t needed = errno == ERANGE ? io().fgetxattr(from, name, nullptr, 0) : -1;
      if (needed < 0) copied = false;
      value.resize(static_cast<std::size_t>(std::max<ssize_t>(needed, 0)) + 1);
    }
    copied = copied && io().fsetxattr(to, name, value.data(), static_cast<std::size_t>(size), 0) == 0;
  });
  each_name(*made, [&](const char* name) {
    bool kept = false;
    each_name(*names, [&](const char* old) { kept = kept || std::strcmp(old, name) == 0; });
    copied = copied && (kept || io().fremovexattr(to, name) == 0);
  });
  return copied;
}

// The file flags a user may set (chattr: no dump, no atime, synchronous,
// no copy-on-write, compression, project inheritance); the others are the
// file system's own or are refused before a replace (immutable, append-only).
constexpr unsigned kCarriedFlags = FS_NODUMP_FL | FS_NOATIME_FL | FS_SYNC_FL | FS_DIRSYNC_FL | FS_NOCOW_FL |
                                   FS_COMPR_FL | FS_NOCOMP_FL | FS_PROJINHERIT_FL;

// The old file's flags onto the temporary one, before any byte is written
// (no copy-on-write takes only on an empty file). False where they cannot
// be read or set.
bool carry_flags(int old, int temporary) {
  unsigned old_flags = 0, made = 0;
  if (::ioctl(old, FS_IOC_GETFLAGS, &old_flags) != 0) return errno == ENOTTY || errno == EOPNOTSUPP;
  if ((old_flags & kCarriedFlags) == 0) return true;
  if (::ioctl(temporary, FS_IOC_GETFLAGS, &made) != 0) return false;
  made = (made & ~kCarriedFlags) | (old_flags & kCarriedFlags);
  return ::ioctl(temporary, FS_IOC_SETFLAGS, &made) == 0;
}

// The same from the folder's flags (the folder open read-only).
bool folder_keeps_names(int folder) {
  unsigned flags = 0;
  return ::ioctl(folder, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

// Whether the file system has room for `file` (as `info`) to grow to `size`,
// with a margin for the blocks that index it. True where it cannot tell.
bool has_room_for(int file, const struct stat& info, off_t size) {
  struct statfs disk {};
  if (::fstatfs(file, &disk) != 0 || disk.f_bsize <= 0) return true;
  const off_t held = info.st_blocks * 512;
  const off_t needed = size - held + size / 256 + 64 * 1024;
  return needed <= 0 || static_cast<unsigned long long>(needed) <= static_cast<unsigned long long>(disk.f_bavail) *
                                                                       static_cast<unsigned long long>(disk.f_bsize);
}

// In place, as an editor does when a rename would break what the user relies
// on: the room is reserved before the first byte changes, so a full disk
// leaves the old content whole.
Saved write_in_place(const SaveAt& at, std::span<const std::uint8_t> content, const SaveOptions& options,
                     bool make = false) {
  // A dangling link that the own command writes through makes its target, as
  // an open for writing always did; `make` makes a missing file.
  const int create = make                               ? O_CREAT | (options.create_new ? O_EXCL : 0)
                     : options.create && at.follow_link ? O_CREAT
                                                        : 0;
  UniqueFd fd(
      open_in(at.folder, at.name.c_str(), O_WRONLY | O_NONBLOCK | create, options.mode, at.follow_link ? 0 : kNoLinks));
  if (!fd) {
    // A FIFO opened for writing with no reader answers ENXIO rather than block.
    if (errno == ENXIO) return failed(SaveStep::Open, fail_not_regular().error());
    return failed(SaveStep::Open, errno);
  }
  struct stat info;
  if (io().fstat(fd.get(), &info) != 0) return failed(SaveStep::Open, errno);
  if (!S_ISREG(info.st_mode)) return failed(SaveStep::Open, fail_not_regular().error());
  const auto size = static_cast<off_t>(content.size());
  // What was reserved past the old end goes again when the save fails, so a
  // full disk is not left fuller.
  const auto give_back = [&] {
    if (size > info.st_size)
      (void)io().fallocate(fd.get(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, info.st_size, size - info.st_size);
  };
  if (size > 0 && io().fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, size) != 0) {
    const int error = errno;
    if (error != EOPNOTSUPP && error != ENOSYS) {
      give_back();
      return failed(SaveStep::Write, error);
    }
    // A file system that cannot reserve (ext2, say): the free room is asked
    // instead, so a disk too full fails before the first byte changes.
    if (!has_room_for(fd.get(), info, size)) return failed(SaveStep::Write, ENOSPC);
  }
  auto wrote = write_all(fd.get(), content);
  if (wrote && *wrote < content.size()) wrote = fail("failed to write whole buffer");
  if (!wrote) {
    give_back();
    return failed(SaveStep::Write, wrote.error());
  }
  if (io().ftruncate(fd.get(), size) != 0 || io().fdatasync(fd.get()) != 0) return failed(SaveStep::Write, errno);
  if (auto closed = fd.close(); !closed) return failed(SaveStep::Write, closed.error());
  return {};
}

// Over an existing file with one link that the process may write: nullopt
// where a replace would not keep everything the file was, or the folder or
// the disk will not take the copy, so the caller writes in place instead.
//
// Until the rename nobody but the saver may open the temporary file (mode
// 0600, which also masks what a folder's default ACL would give): the old
// file's owner and group come first, its flags before the first byte, and
// its attributes and mode after the last, since a write clears the set-id
// bits and file capabilities.
std::optional<Saved> replace(const SaveAt& at, std::span<const std::uint8_t> content, const struct statx& old) {
  const auto folder = folder_of(at.folder);
  if (!folder || folder->keeps_names) return std::nullopt;
  const FolderKey key = folder->key;
  // Read for its flags and attributes: a file the process may not read
  // cannot be copied whole, and is written in place.
  UniqueFd was(io().openat(at.folder, at.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (!was) return std::nullopt;
  auto temporary = make_temporary(at.folder, key, at.name, 0600);
  if (!temporary) {
    for (const int errnum : {EACCES, EPERM, EROFS, ENOSPC, EDQUOT, EMLINK})
      if (is_errno(temporary.error(), errnum)) return std::nullopt;
    return failed(SaveStep::Open, temporary.error());
  }
  struct statx made {};
  if (io().statx(temporary->fd(), "", AT_EMPTY_PATH, kIdentityMask, &made) != 0) return std::nullopt;
  if ((made.stx_uid != old.stx_uid || made.stx_gid != old.stx_gid) &&
      io().fchown(temporary->fd(), old.stx_uid, old.stx_gid) != 0)
    return std::nullopt;
  if (!carry_flags(was.get(), temporary->fd())) return std::nullopt;
  if (auto written = write_flushed(*temporary, content); !written) {
    if (is_errno(written.error(), ENOSPC) || is_errno(written.error(), EDQUOT)) return std::nullopt;
    return failed(SaveStep::Write, written.error());
  }
  // An ACL copied over sets the group's bits from its mask, which the mode
  // then sets back to the same.
  if (!copy_attributes(was.get(), temporary->fd()) || io().fchmod(temporary->fd(), old.stx_mode & 07777) != 0)
    return std::nullopt;
  was.reset();
  // Closed before the rename, so that the last event of the target's name
  // is the rename itself.
  if (auto done = temporary->close(); !done) return failed(SaveStep::Write, done.error());
  if (io().renameat(at.folder, temporary->name(), at.folder, at.name.c_str()) != 0) {
    if (no_room_for_a_copy(errno)) return std::nullopt;  // a sticky folder: another's file
    return failed(SaveStep::Write, errno);
  }
  temporary->published();
  flush_folder_soon(at.folder, key);
  FileIdentity now = identity_of(made);
  now.owner = old.stx_uid;
  tell_replaced(identity_of(old), now);
  return Saved{};
}

// A file that was not there: it appears under its name only whole.
Saved save_new(const SaveAt& at, std::span<const std::uint8_t> content, const SaveOptions& options) {
  const auto folder = folder_of(at.folder);
  if (!folder) return failed(SaveStep::Open, errno);
  // An append-only folder takes a new name but would never let a hidden one
  // go again: the file is made under its own name and written in place.
  if (folder->keeps_names) return write_in_place(at, content, options, true);
  const FolderKey key = folder->key;
  auto temporary = make_temporary(at.folder, key, at.name, options.mode);
  if (!temporary) return failed(SaveStep::Open, temporary.error());
  if (auto written = write_flushed(*temporary, content); !written) return failed(SaveStep::Write, written.error());
  if (auto done = temporary->close(); !done) return failed(SaveStep::Write, done.error());
  const auto published = [&]() -> Saved {
    temporary->published();
    flush_folder_soon(at.folder, key);
    return {};
  };
  if (io().renameat2(at.folder, temporary->name(), at.folder, at.name.c_str(), RENAME_NOREPLACE) == 0)
    return published();
  int error = errno;
  if (error == EINVAL) {
    // A file system without RENAME_NOREPLACE: a hard link fails as atomically
    // when the name is taken; the temporary name then goes.
    error = io().linkat(at.folder, temporary->name(), at.folder, at.name.c_str(), 0) == 0 ? 0 : errno;
    if (error == 0) {
      flush_folder_soon(at.folder, key);
      return {};
    }
  }
  if (error != EEXIST) return failed(SaveStep::Write, error);
  // Made by someone else meanwhile: a plain save replaces it, as it would have.
  if (options.create_new) return failed(SaveStep::Open, EEXIST);
  if (io().renameat(at.folder, temporary->name(), at.folder, at.name.c_str()) != 0)
    return failed(SaveStep::Write, errno);
  return published();
}

}  // namespace

void listen_for_replacements(ReplacementListener told) {
  std::lock_guard lock(listener().mutex);
  listener().told = std::move(told);
}

std::expected<void, SaveFailure> save_file(const SaveAt& at, std::span<const std::uint8_t> content,
                                           const SaveOptions& options) {
  const SaveInFlight counted;
  struct statx old {};
  if (io().statx(at.folder, at.name.c_str(), AT_SYMLINK_NOFOLLOW, kIdentityMask, &old) != 0) {
    if (errno != ENOENT) return failed(SaveStep::Open, errno);
    if (!options.create && !options.create_new) return failed(SaveStep::Open, ENOENT);
    return save_new(at, content, options);
  }
  if (options.create_new) return failed(SaveStep::Open, EEXIST);
  if (options.replace_other && !S_ISREG(old.stx_mode) && !S_ISDIR(old.stx_mode)) return save_new(at, content, options);
  if (S_ISLNK(old.stx_mode) && !at.follow_link) return failed(SaveStep::Open, ELOOP);
  if (S_ISREG(old.stx_mode)) {
    // The kernel's own check rather than the mode bits, so ACLs and
    // capabilities count; an open for writing would be heard by a watcher
    // as the file written and closed. A file the process may not write is
    // refused here, before anything is made beside it.
    if (io().faccessat(at.folder, at.name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
      return failed(SaveStep::Open, errno);
    if (old.stx_nlink == 1) {
      if (auto replaced = replace(at, content, old)) return *replaced;
    }
  }
  return write_in_place(at, content, options);
}

}  // namespace zorva::files
