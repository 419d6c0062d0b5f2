/*
 * Lists a folder's entries with their kind, size and extension. read_dir() checks the path, opens
 * the folder and wraps its stream in two callbacks; collect_entries() pulls names through them
 * until the stream ends, looks up each entry's attributes and hands the result to sort_entries().
 * The callbacks refer to locals of read_dir(), so they must not be used after it returns.
 */
#include "files/read_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/ucasemap.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "common/text.h"
#include "files/dir_stream.h"
#include "files/io.h"
#include "files/path.h"

namespace zorva::files {
namespace {

// The default full lower-case mapping (root locale: no Turkish or Lithuanian
// rules; a final capital sigma becomes a final sigma).
std::string lower_case(std::string_view text) {
  // One case map per thread, opened at first use and then reused for every name.
  static thread_local std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map = [] {
    UErrorCode status = U_ZERO_ERROR;
    return std::unique_ptr<UCaseMap, decltype(&ucasemap_close)>(ucasemap_open("", 0, &status), &ucasemap_close);
  }();
  // Lower-casing can lengthen a name, and the 8 spare bytes cover small growth. Nine "İ" take 18
  // bytes and get a buffer of 26, but need 27: ICU reports the overflow with the full length, and
  // the second pass fits.
  std::string out(text.size() + 8, '\0');
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        ucasemap_utf8ToLower(map.get(), out.data(), int32_t(out.size()), text.data(), int32_t(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(std::size_t(length));
      continue;
    }
    // A name that cannot be mapped is sorted by its own bytes.
    if (U_FAILURE(status)) return std::string(text);
    out.resize(std::size_t(length));
    return out;
  }
}

}  // namespace

void sort_entries(std::vector<FileEntry>& entries) {
  // Keys once per entry; the comparison is byte order of the lower-cased UTF-8.
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) keys.emplace_back(lower_case(entries[i].name), i);
  // The keys refer to entries by index, so `entries` must stay in its old order until the sort is
  // done.
  std::ranges::stable_sort(keys, [&](const auto& a, const auto& b) {
    const bool a_dir = entries[a.second].is_dir, b_dir = entries[b.second].is_dir;
    if (a_dir != b_dir) return a_dir;
    return a.first < b.first;  // std::string compares as unsigned bytes
  });
  std::vector<FileEntry> sorted;
  sorted.reserve(entries.size());
  // Each index occurs in one key, so no entry is moved from twice.
  for (const auto& key : keys) sorted.push_back(std::move(entries[key.second]));
  entries = std::move(sorted);
}

Result<std::vector<FileEntry>> read_dir(std::string_view path) {
  const auto not_found = [&] { return fail("Directory not found: " + std::string(path)); };
  // A NUL byte would end the C string early and list a different folder.
  if (has_nul(path)) return not_found();
  const std::string c_path(path);
  struct stat info;
  if (::stat(c_path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return not_found();

  UniqueFd folder(::open(c_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return fail_errno(errno);
  auto stream = DirStream::open(std::move(folder));
  if (!stream) return fail_errno(stream.error());
  DirectoryReader reader{
      .next = [&](int& error) -> std::optional<std::string> {
        auto entry = stream->next();
        // The outer result is a failure, the inner one the end of the stream. Both return nullopt,
        // and only a failure sets `error`, which is how collect_entries() tells them apart.
        if (!entry) error = entry.error();
        if (!entry || !*entry) return std::nullopt;
        return std::string((*entry)->name);
      },
      .attributes =
          [&](const std::string& name, struct stat& info) {
            // Looking names up from the open descriptor keeps to this folder even if its path is
            // renamed meanwhile. A link is described as itself, so a link to a folder has is_dir
            // false.
            return io().fstatat(stream->fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
          },
  };
  // Keeps "/" from giving paths such as "//etc".
  return collect_entries(reader, path.ends_with('/') ? c_path : c_path + "/");
}

Result<std::vector<FileEntry>> collect_entries(DirectoryReader& reader, const std::string& prefix) {
  std::vector<FileEntry> entries;
  for (;;) {
    int error = 0;
    const std::optional<std::string> name = reader.next(error);
    if (!name) {
      // A failing stream is reported rather than passed off as a complete listing.
      if (error != 0) return fail_errno(error);
      break;
    }
    struct stat info;
    if (const int failed = reader.attributes(*name, info); failed != 0) {
      // Removed since the directory was read: it is simply no longer there.
      if (failed == ENOENT) continue;
      return fail_errno(failed);
    }
    // Hidden names are dropped after the lookup, so an error other than ENOENT on one of them
    // still ends the listing.
    if (name->front() == '.') continue;
    const auto dot = name->rfind('.');
    // UTF-8 is repaired only now, because the lookup needs the bytes as on disk. The extension is
    // what follows the last dot: "gz" for "a.tar.gz", empty for "a." and for "a".
    entries.push_back(FileEntry{
        .name = repair_utf8(*name),
        .path = repair_utf8(prefix + *name),
        .is_dir = S_ISDIR(info.st_mode),
        .size = static_cast<std::uint64_t>(info.st_size),
        .extension = dot == std::string::npos ? std::string() : repair_utf8(std::string_view(*name).substr(dot + 1)),
    });
  }
  sort_entries(entries);
  return entries;
}

}  // namespace zorva::files
