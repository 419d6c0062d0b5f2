/*
 * Creates a folder and its missing ancestors by walking the path's names from an open descriptor:
 * each name is made and opened, and the next one is made relative to the folder just opened. The
 * overload for plain text first tries a single mkdir and walks only when that reports ENOENT. The
 * overload for a RootedPath walks from its anchor at once and follows no links.
 */
#include "files/make_directories.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/paths.h"
#include "files/io.h"
#include "files/rooted_open.h"

namespace zorva::files {
namespace {

// Splits "/a//./b/.." into "a", "b" and "..". The names are views into `path`, which has to
// outlive them.
std::vector<std::string_view> names_of(std::string_view path) {
  std::vector<std::string_view> names;
  for (std::size_t start = 0; start < path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view name = path.substr(start, end - start);
    if (!name.empty() && name != ".") names.push_back(name);
    start = end + 1;
  }
  return names;
}

// Makes `name` in `folder` unless a folder is there already; then opens it.
// A file in the way answers EEXIST for the last name, ENOTDIR before it.
SysResult<UniqueFd> make_and_open(int folder, std::string_view name, mode_t mode, bool last, bool follow_links) {
  const std::string c_name(name);
  // EEXIST says only that something has this name, so it is let through and the O_DIRECTORY open
  // below decides whether that is a folder.
  if (io().mkdirat(folder, c_name.c_str(), mode) != 0 && errno != EEXIST) return std::unexpected(errno);
  SysResult<UniqueFd> opened = std::unexpected(0);
  if (follow_links) {
    const int fd = io().openat(folder, c_name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    opened = fd >= 0 ? SysResult<UniqueFd>(UniqueFd(fd)) : std::unexpected(errno);
  } else {
    opened = open_beneath(folder, name, O_PATH | O_DIRECTORY);
  }
  if (!opened && opened.error() == ENOTDIR && last) return std::unexpected(EEXIST);
  return opened;
}

Result<void> make_each(UniqueFd start, std::string_view path, mode_t mode, bool follow_links) {
  const auto names = names_of(path);
  UniqueFd folder = std::move(start);
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto next = make_and_open(folder.get(), names[i], mode, i + 1 == names.size(), follow_links);
    if (!next) return fail_errno(next.error());
    folder = std::move(*next);
  }
  return {};
}

bool is_folder_at(int at, const char* path) {
  struct stat info;
  // Flags of 0 follow links, so a link to a folder counts as the folder.
  return io().fstatat(at, path, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

Result<void> make_directories(std::string_view path, mode_t mode) {
  if (has_nul(path)) return fail_nul();
  // "", "." and "/" leave no names and succeed here; mkdir would fail for each of them.
  if (names_of(path).empty()) return {};
  // Mostly the folder or all but its last name exist: one call settles that.
  const std::string c_path(path);
  if (::mkdir(c_path.c_str(), mode) == 0) return {};
  if (errno == EEXIST) {
    if (is_folder_at(AT_FDCWD, c_path.c_str())) return {};
    return fail_errno(EEXIST);
  }
  // ENOENT points to a missing ancestor, which the walk can make; another error, such as EACCES,
  // is final.
  if (errno != ENOENT) return fail_errno(errno);
  // names_of() drops the leading "/", so the choice of start is what keeps an absolute path
  // absolute.
  UniqueFd start(::open(path.starts_with('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!start) return fail_errno(errno);
  return make_each(std::move(start), path, mode, true);
}

Result<void> make_directories(const RootedPath& path, mode_t mode) {
  auto anchor = open_anchor(path.anchor);
  if (!anchor) return fail_errno(anchor.error());
  return make_each(std::move(*anchor), path.below, mode, false);
}

}  // namespace zorva::files
