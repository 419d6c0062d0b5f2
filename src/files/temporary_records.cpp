#include "files/temporary_records.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "common/random.h"
#include "common/state_file.h"
#include "common/temporary_names.h"
#include "common/try.h"

namespace zorva::files {
namespace {

// A process's record file is named by its token and starts with a mark of
// its form; then one entry per folder: the folder's device and inode and its
// path, each ended by a NUL (no path holds one). It is made at the process's
// first save, held locked until the process ends, and appended to at the
// first save in each folder; it is written anew, with only the folders of
// saves under way, should it ever reach its largest size.
constexpr std::size_t kLargestRecord = 4 * 1024 * 1024;
constexpr std::string_view kRecordMark{"saves in folders\0", 17};
constexpr std::size_t kTokenDigits = 12;
constexpr std::size_t kUniqueDigits = 8;

struct Folder {
  std::string entry;  // as written in the record
  int in_use = 0;     // temporary files there now
};

struct Shared {
  std::mutex mutex;
  std::string folder;  // where records go; empty: in memory only
  std::string token;   // this process's, once drawn
  UniqueFd record;     // this process's, once made
  std::string record_path;
  std::size_t record_size = 0;  // what the record file holds now
  std::map<FolderKey, Folder> folders;
  std::condition_variable quiet;
  int in_flight = 0;
  std::atomic<bool> ending{false};
};

Shared& shared() {
  static Shared* the = new Shared;  // never destroyed: saves may run while the process ends
  return *the;
}

// Locked for as long as the descriptor is open, by whichever thread: a lock
// of the open file, not of the process.
bool lock(int fd) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
}

bool is_hex(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string folder_path(int folder) {
  char buffer[PATH_MAX + 1];
  const std::string link = "/proc/self/fd/" + std::to_string(folder);
  const ssize_t got = ::readlink(link.c_str(), buffer, PATH_MAX);
  return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

// Whether `name` is one a save of the process with `token` made: ".", the
// file's name, ".~", the token and the save's own hex digits. No other file
// in a recorded folder is ever removed.
bool made_by(std::string_view name, std::string_view token) {
  const std::size_t tail = 2 + token.size() + kUniqueDigits;
  if (name.size() < 2 + tail || name.front() != '.') return false;
  const std::string_view end = name.substr(name.size() - tail);
  return end.starts_with(".~") && end.substr(2, token.size()) == token && is_hex(end.substr(2 + token.size()));
}

// Removes, from the folder an entry of a record names, the temporary files
// of the process with `token` that are still there.
void remove_made_by(std::string_view token, const std::string& device, const std::string& inode,
                    const std::string& path) {
  if (!path.starts_with('/')) return;
  open_how how{};
  how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  UniqueFd folder(static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how)));
  struct stat info {};
  if (!folder || ::fstat(folder.get(), &info) != 0 || std::to_string(info.st_dev) != device ||
      std::to_string(info.st_ino) != inode) {
    // Moved, or on a disk that is not there now: the user may want to know.
    std::fprintf(stderr,
                 "saves of a stopped run may have left hidden files (.*.~%.*s*) in %s, which is not where it was\n",
                 static_cast<int>(token.size()), token.data(), path.c_str());
    return;
  }
  DIR* dir = ::fdopendir(folder.get());
  if (!dir) return;
  (void)folder.release();
  while (const dirent* entry = ::readdir(dir)) {
    if (!made_by(entry->d_name, token)) continue;
    if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::geteuid())
      continue;
    if (::unlinkat(::dirfd(dir), entry->d_name, 0) != 0)
      std::fprintf(stderr, "a temporary file a stopped save left could not be removed (%s/%s): %s\n", path.c_str(),
                   entry->d_name, system_error_text(errno).c_str());
  }
  ::closedir(dir);
}

void remove_leftovers(const std::string& records) {
  DIR* dir = ::opendir(records.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view token = entry->d_name;
    if (token == "." || token == "..") continue;
    const UniqueFd fd(::openat(::dirfd(dir), entry->d_name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (!lock(fd.get())) continue;  // its process still runs
    std::string text(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), kLargestRecord), '\0');
    const ssize_t got = ::pread(fd.get(), text.data(), text.size(), 0);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    if (token.size() == kTokenDigits && is_hex(token) && text.starts_with(kRecordMark)) {
      std::vector<std::string> fields;
      for (std::size_t start = kRecordMark.size(), end; (end = text.find('\0', start)) != std::string::npos;
           start = end + 1) {
        fields.push_back(text.substr(start, end - start));
        if (fields.size() == 3) remove_made_by(token, fields[0], fields[1], fields[2]), fields.clear();
      }
    } else if (!text.empty()) {
      std::fprintf(stderr, "a record of saves in a form this version does not read was passed over: %s/%s\n",
                   records.c_str(), entry->d_name);
    }
    ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

}  // namespace

std::string temporary_name(std::string_view name, std::string_view unique) {
  constexpr std::size_t kNameMax = 255;
  const std::size_t room = kNameMax - 3 - unique.size();  // "." + ".~" + unique
  return "." + std::string(name.substr(0, room)) + ".~" + std::string(unique);
}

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

// This process's record file, made and locked at its first save, under its
// token. Under all.mutex.
Result<void> make_record_locked(Shared& all) {
  if (all.record) return {};
  std::string path = all.folder + "/" + all.token;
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

// `text` written at `offset` of the record. Under all.mutex.
Result<void> write_record_locked(Shared& all, std::string_view text, std::size_t offset) {
  if (::pwrite(all.record.get(), text.data(), text.size(), static_cast<off_t>(offset)) !=
      static_cast<ssize_t>(text.size()))
    return fail_errno(errno ? errno : ENOSPC);
  all.record_size = std::max(all.record_size, offset + text.size());
  return {};
}

// The record holds, from now on, only the folders of temporary files in
// use: what a long-lived process that saved in many folders does when its
// record is full. Under all.mutex.
Result<void> compact_record_locked(Shared& all) {
  std::string text(kRecordMark);
  for (auto folder = all.folders.begin(); folder != all.folders.end();) {
    if (folder->second.in_use == 0) {
      folder = all.folders.erase(folder);
      continue;
    }
    text += folder->second.entry;
    ++folder;
  }
  ZORVA_TRY_VOID(write_record_locked(all, text, 0));
  if (::ftruncate(all.record.get(), static_cast<off_t>(text.size())) != 0) return fail_errno(errno);
  all.record_size = text.size();
  return {};
}

// The folder counted as holding one more temporary file, written to the
// record first where it is new. Under all.mutex.
Result<void> record_folder_locked(Shared& all, int folder, FolderKey key) {
  if (const auto known = all.folders.find(key); known != all.folders.end()) {
    ++known->second.in_use;
    return {};
  }
  std::string entry = std::to_string(key.device) + '\0' + std::to_string(key.inode) + '\0' + folder_path(folder) + '\0';
  ZORVA_TRY_VOID(make_record_locked(all));
  if (all.record_size == 0) {
    ZORVA_TRY_VOID(write_record_locked(all, kRecordMark, 0));
  }
  if (all.record_size + entry.size() > kLargestRecord) {
    ZORVA_TRY_VOID(compact_record_locked(all));
  }
  if (all.record_size + entry.size() > kLargestRecord) return fail_errno(EFBIG);
  ZORVA_TRY_VOID(write_record_locked(all, entry, all.record_size));
  all.folders.emplace(key, Folder{std::move(entry), 1});
  return {};
}

}  // namespace

Result<TemporaryRecord> TemporaryRecord::make(int folder, FolderKey key, std::string_view beside) {
  Shared& all = shared();
  auto unique = random_hex(kUniqueDigits / 2);
  if (!unique) return std::unexpected(unique.error());
  std::lock_guard lock(all.mutex);
  if (all.token.empty()) {
    auto token = random_hex(kTokenDigits / 2);
    if (!token) return std::unexpected(token.error());
    all.token = std::move(*token);
  }
  std::string name = temporary_name(beside, all.token + *unique);
  const bool recorded = !all.folder.empty();
  if (recorded) {
    ZORVA_TRY_VOID(record_folder_locked(all, folder, key));
  }
  note_temporary_name(name);
  return TemporaryRecord(std::move(name), key, recorded);
}

TemporaryRecord::TemporaryRecord(TemporaryRecord&& other) noexcept
    : name_(std::move(other.name_)), key_(other.key_), recorded_(std::exchange(other.recorded_, false)) {
  other.name_.clear();
}

TemporaryRecord::~TemporaryRecord() {
  if (recorded_) {
    Shared& all = shared();
    std::lock_guard lock(all.mutex);
    // The folder stays in the record: the next save there writes nothing.
    if (const auto known = all.folders.find(key_); known != all.folders.end()) --known->second.in_use;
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
    all.folders.clear();
  }
}

bool saves_ending() { return shared().ending.load(std::memory_order_relaxed); }

}  // namespace zorva::files
