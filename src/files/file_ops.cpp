#include "files/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/try.h"
#include "files/descriptor_io.h"
#include "files/io.h"
#include "files/make_directories.h"
#include "files/path.h"
#include "files/save_file.h"
#include "files/tree.h"

namespace zorva::files {
namespace {

// The path without the "/" and "/." that end it, so that its last component
// is the entry itself ("a/b/", "a/b/." and "a/b//./" are "a/b"). The root and
// paths made only of such parts stay as they are.
std::string_view without_trailing_separators(std::string_view path) {
  std::string_view rest = path;
  for (;;) {
    if (rest.size() > 1 && rest.ends_with('/')) {
      rest.remove_suffix(1);
    } else if (rest.size() > 2 && rest.ends_with("/.")) {
      rest.remove_suffix(2);
    } else {
      break;
    }
  }
  return rest == "." || rest.empty() ? path : rest;
}

}  // namespace

Result<FileContent> read_file(std::string_view path) {
  ZORVA_TRY(const UniqueFd fd, open_file_by_name(path, O_RDONLY));
  struct stat info;
  if (io().fstat(fd.get(), &info) != 0) return fail_errno(errno);
  ZORVA_TRY(std::string bytes, read_all(fd.get(), static_cast<std::size_t>(std::max<off_t>(info.st_size, 0))));
  return FileContent{std::move(bytes)};
}

Result<void> create_directory(std::string_view path) {
  if (path.empty() || !lexical_parent(path)) return {};
  return make_directories(path, 0777);
}

Result<void> write_file(std::string_view path, std::span<const std::uint8_t> content) {
  if (const auto parent = lexical_parent(path); parent && !parent->empty()) {
    if (auto made = create_directory(*parent); !made) return made;
  }
  // A path that can only name a folder ("x/", ".", "..") fails at the open
  // as the system words it; nothing there is a file to replace.
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (has_nul(path)) return fail_nul();
  if (name.empty() || name == "." || name == "..") {
    ZORVA_TRY(UniqueFd fd, open_file_by_name(path, O_WRONLY | O_CREAT | O_TRUNC, 0666));
    return fail_not_regular();
  }
  const std::string folder_path = slash == std::string_view::npos ? "."
                                  : slash == 0                    ? "/"
                                                                  : std::string(path.substr(0, slash));
  const UniqueFd folder(::open(folder_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return fail_errno(errno);
  auto saved = save_file({folder.get(), std::string(name), /*follow_link=*/true}, content, {});
  if (!saved) return std::unexpected(saved.error().error);
  return {};
}

Result<void> delete_path(std::string_view path) {
  if (has_nul(path)) return fail_nul();
  // The entry itself, however the path ends: "link/" and "link/." would
  // otherwise resolve a link and reach into the folder it points to.
  const std::string entry(without_trailing_separators(path));
  struct stat own;
  if (::lstat(entry.c_str(), &own) == 0) {
    // A link, to a folder or not, loses only the link.
    if (S_ISLNK(own.st_mode)) return ::unlink(entry.c_str()) == 0 ? Result<void>() : fail_errno(errno);
    if (S_ISDIR(own.st_mode)) return remove_tree_at(AT_FDCWD, entry);
  }
  if (::unlink(std::string(path).c_str()) != 0) return fail_errno(errno);
  return {};
}

Result<void> rename_path(std::string_view from, std::string_view to) {
  if (has_nul(from) || has_nul(to)) return fail_nul();
  if (::rename(std::string(from).c_str(), std::string(to).c_str()) != 0) return fail_errno(errno);
  return {};
}

}  // namespace zorva::files
