#include "files/temporary_records.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "common/random.h"
#include "common/state_file.h"
#include "common/temporary_names.h"
#include "common/try.h"

namespace zorva::files {
namespace {

// A process's record file holds one entry per temporary file in use: the
// folder's device and inode, the temporary name and the folder's path, each
// ended by a NUL (no name or path holds one). It is made at the process's
// first save, held locked until the process ends, and rewritten in place as
// entries come and go: no file is made or removed per save.
constexpr std::size_t kLargestRecord = 4 * 1024 * 1024;

struct Shared {
  std::mutex mutex;
  std::string folder;  // where records go; empty: in memory only
  UniqueFd record;     // this process's, once made
  std::string record_path;
  std::size_t record_size = 0;                   // what the record file holds now
  std::map<std::uint64_t, std::string> entries;  // by record number
  std::uint64_t next = 1;
  std::condition_variable quiet;
  int in_flight = 0;
  std::atomic<bool> ending{false};
};

Shared& shared() {
  static Shared* the = new Shared;  // never destroyed: saves may run while the process ends
  return *the;
}

// Locked for as long as the descriptor is open, by whichever thread: a lock
// of the open file, not of the process, so two saves of one process never
// share one.
bool lock(int fd) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
}

std::string folder_path(int folder) {
  char buffer[PATH_MAX + 1];
  const std::string link = "/proc/self/fd/" + std::to_string(folder);
  const ssize_t got = ::readlink(link.c_str(), buffer, PATH_MAX);
  return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

// Whether `name` has the form of a save's temporary name: ".", the file's
// name, ".~" and 12 hex digits. A record that names anything else was not
// written by a save.
bool looks_temporary(const std::string& name) {
  constexpr std::size_t kUnique = 12;
  if (name.size() < 1 + 2 + kUnique || name.front() != '.') return false;
  const std::size_t unique = name.size() - kUnique;
  return name.compare(unique - 2, 2, ".~") == 0 &&
         name.find_first_not_of("0123456789abcdef", unique) == std::string::npos;
}

// Removes the recorded temporary file where it still is what was recorded:
// `fields` are one entry's.
void remove_recorded(const std::vector<std::string>& fields) {
  const std::string& name = fields[2];
  const std::string& path = fields[3];
  if (!looks_temporary(name) || name.find('/') != std::string::npos || !path.starts_with('/')) return;
  open_how how{};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const UniqueFd folder(static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how)));
  struct stat info {};
  if (!folder || ::fstat(folder.get(), &info) != 0 || std::to_string(info.st_dev) != fields[0] ||
      std::to_string(info.st_ino) != fields[1]) {
    // Moved, or on a disk that is not there now: the user may want to know.
    std::fprintf(stderr, "a stopped save may have left a hidden file %s in %s, which is not where it was\n",
                 name.c_str(), path.c_str());
    return;
  }
  if (::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
      info.st_uid != ::geteuid())
    return;
  if (::unlinkat(folder.get(), name.c_str(), 0) != 0)
    std::fprintf(stderr, "a temporary file a stopped save left could not be removed (%s/%s): %s\n", path.c_str(),
                 name.c_str(), system_error_text(errno).c_str());
}

void remove_leftovers(const std::string& records) {
  DIR* dir = ::opendir(records.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view record = entry->d_name;
    if (record == "." || record == "..") continue;
    const UniqueFd fd(::openat(::dirfd(dir), entry->d_name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (!lock(fd.get())) continue;  // its save still runs
    std::string text(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), kLargestRecord), '\0');
    const ssize_t got = ::pread(fd.get(), text.data(), text.size(), 0);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    std::vector<std::string> fields;
    for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
      fields.push_back(text.substr(start, end - start));
      if (fields.size() == 4) remove_recorded(std::exchange(fields, {}));
    }
    ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

}  // namespace

void keep_temporary_records_in(const std::string& folder) {
  if (auto made = make_private_folders(folder); !made) {
    std::fprintf(stderr, "temporary files cannot be recorded (%s): %s\n", folder.c_str(), made.error().text.c_str());
    return;
  }
  remove_leftovers(folder);
  std::lock_guard lock(shared().mutex);
  shared().folder = folder;
}

namespace {

// The record file holds `all.entries` now. Under all.mutex.
Result<void> rewrite_locked(Shared& all) {
  std::string text;
  for (const auto& [number, entry] : all.entries) text += entry;
  if (text.size() > kLargestRecord) return fail_errno(EFBIG);
  if (!text.empty() && ::pwrite(all.record.get(), text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
    return fail_errno(errno ? errno : ENOSPC);
  // Cut only where it shrank: a save that comes and goes alone costs one
  // write and one cut.
  if (text.size() < all.record_size && ::ftruncate(all.record.get(), static_cast<off_t>(text.size())) != 0)
    return fail_errno(errno);
  all.record_size = text.size();
  return {};
}

// This process's record file, made and locked at its first save. Under all.mutex.
Result<void> make_record_locked(Shared& all) {
  if (all.record) return {};
  auto token = random_hex(12);
  if (!token) return std::unexpected(token.error());
  std::string path = all.folder + "/" + *token;
  UniqueFd made(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!made) return fail_errno(errno);
  if (!lock(made.get())) {
    const int error = errno;
    ::unlink(path.c_str());
    return fail_errno(error);
  }
  all.record = std::move(made);
  all.record_path = std::move(path);
  return {};
}

}  // namespace

Result<TemporaryRecord> TemporaryRecord::make(int folder, std::string name) {
  Shared& all = shared();
  struct stat info {};
  std::string entry;
  {
    std::lock_guard lock(all.mutex);
    if (all.folder.empty()) {
      note_temporary_name(name);
      return TemporaryRecord(std::move(name), 0);
    }
  }
  if (::fstat(folder, &info) != 0) return fail_errno(errno);
  entry = std::to_string(info.st_dev) + '\0' + std::to_string(info.st_ino) + '\0' + name + '\0' + folder_path(folder) +
          '\0';
  std::lock_guard lock(all.mutex);
  ZORVA_TRY_VOID(make_record_locked(all));
  const std::uint64_t number = all.next++;
  all.entries.emplace(number, std::move(entry));
  if (auto written = rewrite_locked(all); !written) {
    all.entries.erase(number);
    return std::unexpected(written.error());
  }
  note_temporary_name(name);
  return TemporaryRecord(std::move(name), number);
}

TemporaryRecord::TemporaryRecord(TemporaryRecord&& other) noexcept
    : name_(std::move(other.name_)), number_(std::exchange(other.number_, 0)) {
  other.name_.clear();
}

TemporaryRecord::~TemporaryRecord() {
  if (number_ != 0) {
    Shared& all = shared();
    std::lock_guard lock(all.mutex);
    all.entries.erase(number_);
    (void)rewrite_locked(all);  // an entry left behind names a file that is gone: the next start passes over it
  }
  if (!name_.empty()) end_temporary_name(name_);
}

SaveInFlight::SaveInFlight() {
  std::lock_guard lock(shared().mutex);
  ++shared().in_flight;
}

SaveInFlight::~SaveInFlight() {
  std::lock_guard lock(shared().mutex);
  if (--shared().in_flight == 0) shared().quiet.notify_all();
}

void end_saves(std::chrono::milliseconds most) {
  Shared& all = shared();
  all.ending.store(true);
  std::unique_lock lock(all.mutex);
  // Nothing left to record: the record goes with the process.
  if (all.quiet.wait_for(lock, most, [&] { return all.in_flight == 0; }) && all.record) {
    ::unlink(all.record_path.c_str());
    all.record.reset();
    all.record_size = 0;
  }
}

bool saves_ending() { return shared().ending.load(std::memory_order_relaxed); }

}  // namespace zorva::files
