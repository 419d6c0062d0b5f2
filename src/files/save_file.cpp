#include "files/save_file.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "common/unique_fd.h"
#include "files/descriptor_io.h"
#include "files/io.h"

namespace zorva::files {
namespace {

constexpr std::uint64_t kNoLinks = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
constexpr std::size_t kNameMax = 255;

using Saved = std::expected<void, SaveFailure>;

std::unexpected<SaveFailure> failed(SaveStep step, int errnum) {
  return std::unexpected(SaveFailure{step, {system_error_text(errnum)}});
}
std::unexpected<SaveFailure> failed(SaveStep step, Error error) {
  return std::unexpected(SaveFailure{step, std::move(error)});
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

std::string random_text() {
  unsigned char bytes[6] = {};
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char b : bytes) (text += kHex[b >> 4]) += kHex[b & 15];
  return text;
}

// Failures that say the folder or the disk will not take a second copy of
// the file, where writing in place (after reserving the room) still can.
bool no_room_for_a_copy(int errnum) {
  return errnum == EACCES || errnum == EPERM || errnum == EROFS || errnum == ENOSPC || errnum == EDQUOT ||
         errnum == EMLINK;
}

// The new content on its way, under a hidden name beside the target, which
// goes unless the save published it. A named file rather than an unnamed one
// (O_TMPFILE): a watcher then hears of the temporary file only under that
// hidden name, never as "#<inode>", and of the target only as its rename.
class Temporary {
 public:
  Temporary(int folder, UniqueFd fd, std::string name) : folder_(folder), fd_(std::move(fd)), name_(std::move(name)) {}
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
  int folder_;
  UniqueFd fd_;
  std::string name_;
};

std::expected<Temporary, int> make_temporary(int folder, std::string_view beside, mode_t mode) {
  for (int tries = 0; tries < 8; ++tries) {
    std::string name = temporary_name(beside, random_text());
    const int fd = open_in(folder, name.c_str(), O_CREAT | O_EXCL | O_WRONLY, mode, kNoLinks);
    if (fd >= 0) return Temporary(folder, UniqueFd(fd), std::move(name));
    if (errno != EEXIST) return std::unexpected(errno);
  }
  return std::unexpected(EEXIST);
}

// All of `content` from the start of the temporary file, flushed, closed.
std::expected<void, Error> write_flushed(Temporary& temporary, std::span<const std::uint8_t> content) {
  auto wrote = write_all(temporary.fd(), content);
  if (!wrote) return std::unexpected(wrote.error());
  if (*wrote < content.size()) return fail("failed to write whole buffer");
  if (io().fdatasync(temporary.fd()) != 0) return fail_errno(errno);
  return temporary.close();
}

bool is_errno(const Error& error, int errnum) { return error.text == system_error_text(errnum); }

// In place, as an editor does when a rename would break what the user relies
// on: the room is reserved before the first byte changes, so a full disk
// leaves the old content whole.
Saved write_in_place(const SaveAt& at, std::span<const std::uint8_t> content, const SaveOptions& options) {
  // A dangling link that the own command writes through makes its target, as
  // an open for writing always did.
  const int create = options.create && at.follow_link ? O_CREAT : 0;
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
  // A file system that cannot reserve (EOPNOTSUPP) is written all the same.
  if (size > 0 && io().fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
    return failed(SaveStep::Write, errno);
  auto wrote = write_all(fd.get(), content);
  if (!wrote) return failed(SaveStep::Write, wrote.error());
  if (*wrote < content.size()) return failed(SaveStep::Write, Error{"failed to write whole buffer"});
  if (io().ftruncate(fd.get(), size) != 0 || io().fdatasync(fd.get()) != 0) return failed(SaveStep::Write, errno);
  if (auto closed = fd.close(); !closed) return failed(SaveStep::Write, closed.error());
  return {};
}

// Over an existing file with no other links: nullopt where the folder or
// the disk will not take the copy, so the caller writes in place instead.
std::optional<Saved> replace(const SaveAt& at, std::span<const std::uint8_t> content, const struct stat& old) {
  auto temporary = make_temporary(at.folder, at.name, old.st_mode & 07777);
  if (!temporary) {
    if (no_room_for_a_copy(temporary.error())) return std::nullopt;
    return failed(SaveStep::Open, temporary.error());
  }
  // The owner first: a change of owner clears the set-id bits that the mode
  // then puts back. Another user's file keeps its group where it can.
  if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
    if (io().fchown(temporary->fd(), old.st_uid, old.st_gid) != 0 &&
        io().fchown(temporary->fd(), -1, old.st_gid) != 0) {
      // Neither could be kept: the new file is the saver's, as a new file is.
    }
  }
  // Made with the mode less the umask; the old file's mode may have more.
  (void)io().fchmod(temporary->fd(), old.st_mode & 07777);
  if (auto written = write_flushed(*temporary, content); !written) {
    if (is_errno(written.error(), ENOSPC) || is_errno(written.error(), EDQUOT)) return std::nullopt;
    return failed(SaveStep::Write, written.error());
  }
  if (io().renameat(at.folder, temporary->name(), at.folder, at.name.c_str()) != 0) {
    if (no_room_for_a_copy(errno)) return std::nullopt;  // a sticky folder: another's file
    return failed(SaveStep::Write, errno);
  }
  temporary->published();
  return Saved{};
}

// A file that was not there: it appears under its name only whole.
Saved save_new(const SaveAt& at, std::span<const std::uint8_t> content, const SaveOptions& options) {
  auto temporary = make_temporary(at.folder, at.name, options.mode);
  if (!temporary) return failed(SaveStep::Open, temporary.error());
  if (auto written = write_flushed(*temporary, content); !written) return failed(SaveStep::Write, written.error());
  if (io().renameat2(at.folder, temporary->name(), at.folder, at.name.c_str(), RENAME_NOREPLACE) == 0) {
    temporary->published();
    return {};
  }
  int error = errno;
  if (error == EINVAL) {
    // A file system without RENAME_NOREPLACE: a hard link fails as atomically
    // when the name is taken; the temporary name then goes.
    error = io().linkat(at.folder, temporary->name(), at.folder, at.name.c_str(), 0) == 0 ? 0 : errno;
    if (error == 0) return {};
  }
  if (error != EEXIST) return failed(SaveStep::Write, error);
  // Made by someone else meanwhile: a plain save replaces it, as it would have.
  if (options.create_new) return failed(SaveStep::Open, EEXIST);
  if (io().renameat(at.folder, temporary->name(), at.folder, at.name.c_str()) != 0)
    return failed(SaveStep::Write, errno);
  temporary->published();
  return {};
}

}  // namespace

std::string temporary_name(std::string_view name, std::string_view unique) {
  const std::size_t room = kNameMax - 3 - unique.size();  // "." + ".~" + unique
  return "." + std::string(name.substr(0, room)) + ".~" + std::string(unique);
}

std::expected<void, SaveFailure> save_file(const SaveAt& at, std::span<const std::uint8_t> content,
                                           const SaveOptions& options) {
  struct stat old;
  if (io().fstatat(at.folder, at.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return failed(SaveStep::Open, errno);
    if (!options.create && !options.create_new) return failed(SaveStep::Open, ENOENT);
    return save_new(at, content, options);
  }
  if (options.create_new) return failed(SaveStep::Open, EEXIST);
  if (S_ISLNK(old.st_mode) && !at.follow_link) return failed(SaveStep::Open, ELOOP);
  if (S_ISREG(old.st_mode) && old.st_nlink == 1) {
    if (auto replaced = replace(at, content, old)) return *replaced;
  }
  return write_in_place(at, content, options);
}

}  // namespace zorva::files
