/*
 * Turns dropped paths into a bounded list of entries for the page, and later serves their
 * contents. page_files looks at each path once and notes its device and inode; DroppedFiles keeps
 * the entries per page under a drop number. The read command takes that number and an index, not a
 * path, looks the entry up for the calling page and has read_dropped check that the path still
 * leads to the same file. The lookup returns a copy, so the file is read without holding the
 * mutex.
 */
#include "shell/dropped_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "calls/json_writer.h"
#include "common/try.h"
#include "common/unique_fd.h"

namespace zorva::shell {

std::vector<DroppedFile> page_files(const std::vector<std::string>& paths, const TypeByName& type_of) {
  std::vector<DroppedFile> files;
  std::uint64_t given_bytes = 0;
  for (const std::string& path : paths) {
    if (files.size() == kMostDroppedFiles) break;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) continue;
    const bool folder = S_ISDIR(info.st_mode);
    if (!folder && !S_ISREG(info.st_mode)) continue;
    const auto size = folder ? 0 : static_cast<std::uint64_t>(info.st_size);
    // The sum kept so far never passes the bound, so this subtraction cannot wrap, while adding a
    // huge size could. After 40 MiB, a file of 30 MiB is skipped, but one of 20 MiB after it still
    // fits.
    if (size > kMostDroppedFileBytes - given_bytes) continue;
    given_bytes += size;
    std::string name = path.substr(path.rfind('/') + 1);  // absolute, never ending in '/' but "/" itself
    if (name.empty()) name = path;
    std::string type = folder ? std::string() : type_of(name);
    files.push_back({path, std::move(name), size,
                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000,
                     std::move(type), folder, static_cast<std::uint64_t>(info.st_dev),
                     static_cast<std::uint64_t>(info.st_ino)});
  }
  return files;
}

std::string page_files_json(const std::vector<DroppedFile>& files) {
  std::string out = "[";
  for (const DroppedFile& file : files) {
    if (out.size() > 1) out += ',';
    out += "{\"name\":";
    json::append_string(out, file.name);
    out += ",\"size\":";
    json::append_uint(out, file.size);
    out += ",\"type\":";
    json::append_string(out, file.type);
    out += ",\"lastModified\":";
    json::append_int(out, file.modified_ms);
    out += ",\"folder\":";
    json::append_bool(out, file.folder);
    out += '}';
  }
  return out + "]";
}

Result<std::string> read_dropped(const DroppedFile& file) {
  const std::string& path = file.path;
  const std::uint64_t size = file.size;
  // Not blocking, so that a FIFO put in the file's place cannot hold the worker.
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) return fail_errno(errno);
  struct stat info {};
  // The checks are made on the open descriptor, so the file that passes them is the one read, even
  // if the path changes meanwhile.
  if (::fstat(fd.get(), &info) != 0) return fail_errno(errno);
  if (!S_ISREG(info.st_mode)) return fail("not a regular file");
  if (static_cast<std::uint64_t>(info.st_dev) != file.device || static_cast<std::uint64_t>(info.st_ino) != file.inode)
    return fail("the dropped file was replaced");
  // The size noted at the drop caps the read. One read may return less than asked, hence the loop;
  // a file that has shrunk ends it early, and the resize below drops the unused zero bytes.
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t read = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return fail_errno(errno);
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  bytes.resize(got);
  return bytes;
}

std::uint64_t DroppedFiles::keep(const calls::PageRef& page, std::vector<DroppedFile> files) {
  std::lock_guard lock(mutex_);
  std::deque<Drop>& kept = drops_[page];
  // One counter numbers the drops of all pages, so a number is not used again when a page's drops
  // are erased. It starts at 1, which is why the command takes 0 as no drop.
  kept.push_back({next_drop_, std::move(files)});
  // The ninth drop on a page pushes out its oldest.
  if (kept.size() > kKeptDrops) kept.pop_front();
  return next_drop_++;
}

std::optional<DroppedFile> DroppedFiles::find(const calls::PageRef& page, std::uint64_t drop, std::size_t index) const {
  std::lock_guard lock(mutex_);
  const auto kept = drops_.find(page);
  if (kept == drops_.end()) return std::nullopt;
  for (const Drop& each : kept->second)
    if (each.number == drop && index < each.files.size()) return each.files[index];
  return std::nullopt;
}

void DroppedFiles::end_session(const calls::PageRef& page) {
  std::lock_guard lock(mutex_);
  drops_.erase(page);
}

calls::Command read_dropped_file_command(std::shared_ptr<const DroppedFiles> drops) {
  auto read = [drops = std::move(drops)](calls::Request& request) -> calls::Reply {
    ZORVA_TRY(const std::int64_t drop, request.args.integer("drop"));
    ZORVA_TRY(const std::int64_t index, request.args.integer("index"));
    // The signs are checked before the casts, which would turn -1 into a huge unsigned number.
    const auto file = drop > 0 && index >= 0 ? drops->find(request.context.page, static_cast<std::uint64_t>(drop),
                                                           static_cast<std::size_t>(index))
                                             : std::nullopt;
    // A folder has no content to read, so it is answered like an unknown file.
    if (!file || file->folder) return fail("no such dropped file");
    return read_dropped(*file);
  };
  return {"read_dropped_file", calls::Answer::Form::raw_bytes, std::move(read), calls::Command::Runs::file_worker};
}

}  // namespace zorva::shell
