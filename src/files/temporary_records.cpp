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
#include <mutex>
#include <vector>

#include "common/random.h"
#include "common/state_file.h"
#include "common/temporary_names.h"

namespace zorva::files {
namespace {

// A record: the folder's device and inode, the temporary name and the
// folder's path, each ended by a NUL (no name or path holds one).
constexpr std::size_t kLargestRecord = 8192;

struct Shared {
  std::mutex mutex;
  std::string folder;  // where records go; empty: in memory only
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

// Removes the recorded temporary file where it still is what was recorded.
void remove_recorded(std::string_view text) {
  std::vector<std::string> fields;
  for (std::size_t start = 0; start < text.size() && fields.size() < 4;) {
    const std::size_t end = text.find('\0', start);
    if (end == std::string_view::npos) return;
    fields.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (fields.size() != 4) return;
  const std::string& name = fields[2];
  const std::string& path = fields[3];
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == ".." || !path.starts_with('/'))
    return;
  open_how how{};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const UniqueFd folder(static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how)));
  struct stat info {};
  if (!folder || ::fstat(folder.get(), &info) != 0 || std::to_string(info.st_dev) != fields[0] ||
      std::to_string(info.st_ino) != fields[1])
    return;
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
    std::string text(kLargestRecord, '\0');
    const ssize_t got = ::read(fd.get(), text.data(), text.size());
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    remove_recorded(text);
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

Result<TemporaryRecord> TemporaryRecord::make(int folder, std::string name) {
  std::string records;
  {
    std::lock_guard lock(shared().mutex);
    records = shared().folder;
  }
  note_temporary_name(name);
  if (records.empty()) return TemporaryRecord(std::move(name), {}, {});
  const auto failed = [&](Error error) -> Result<TemporaryRecord> {
    end_temporary_name(name);
    return std::unexpected(std::move(error));
  };
  auto token = random_hex(12);
  if (!token) return failed(token.error());
  std::string record = records + "/" + *token;
  UniqueFd held(::open(record.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!held) return failed(fail_errno(errno).error());
  struct stat info {};
  std::string text;
  if (::fstat(folder, &info) == 0) {
    text = std::to_string(info.st_dev) + '\0' + std::to_string(info.st_ino) + '\0' + name + '\0' + folder_path(folder) +
           '\0';
  }
  const bool written = lock(held.get()) && !text.empty() && text.size() <= kLargestRecord &&
                       ::write(held.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (!written) {
    const int error = errno ? errno : EIO;
    ::unlink(record.c_str());
    return failed(fail_errno(error).error());
  }
  return TemporaryRecord(std::move(name), std::move(record), std::move(held));
}

TemporaryRecord::TemporaryRecord(TemporaryRecord&& other) noexcept
    : name_(std::move(other.name_)), record_(std::move(other.record_)), held_(std::move(other.held_)) {
  other.name_.clear();
  other.record_.clear();
}

TemporaryRecord::~TemporaryRecord() {
  if (!record_.empty()) ::unlink(record_.c_str());  // before the lock goes with the descriptor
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
  all.quiet.wait_for(lock, most, [&] { return all.in_flight == 0; });
}

bool saves_ending() { return shared().ending.load(std::memory_order_relaxed); }

}  // namespace zorva::files
