#pragma once
// The file-system service's commands as answers: each calls the file layer
// (src/files, which does the disk work from the admitted folder's
// descriptor) and words its failures as the page expects them:
// "<action> path: <path> with error: <system text>". Any thread.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "common/error.h"
#include "common/rooted_path.h"
#include "shell/file_scope.h"
#include "files/line_reader.h"
#include "files/open_flags.h"
#include "files/tree.h"
#include "calls/resource_table.h"

namespace zorva::services {

struct FsPath {
  RootedPath rooted;  // what the scope admitted, where it is opened from
  std::string shown;  // the path as the command resolved it, for failure texts
};

// Whether something is there; false too when that cannot be told.
bool fs_exists(const FsPath& path);
// {isFile, isDirectory, isSymlink, size, mtime, atime, birthtime, readonly,
// fileAttribues, dev, ino, mode, nlink, uid, gid, rdev, blksize, blocks},
// following links; times in milliseconds since the epoch, birthtime null
// where the file system keeps none, fileAttribues null (a Windows notion).
Result<std::string> fs_stat(const FsPath& path);
// [{name, isDirectory, isFile, isSymlink}] in the directory's order; a link
// is reported as a link, not as what it points to. Names that are not UTF-8
// come with U+FFFD in place of their bad bytes. With `metadata_scope`, each
// entry also has "metadata": {size, mtime, atime, birthtime, readonly} of the
// entry itself (a link's own: its target may lie outside what the user
// chose), read from the folder's descriptor in the same pass, or null for an
// entry that scope does not admit (a hidden name) or that went meanwhile.
Result<std::string> fs_read_dir(const FsPath& path, const shell::FileScope* metadata_scope = nullptr);
Result<std::string> fs_read_file(const FsPath& path);

// A line reader held for the page (see files::LineReader).
struct LineReaderHandle final : calls::Resource {
  explicit LineReaderHandle(UniqueFd file) : reader(std::move(file)) {}
  files::LineReader reader;
};
Result<std::unique_ptr<LineReaderHandle>> fs_open_lines(const FsPath& path);

// A file opened for the page.
class OpenFile final : public calls::Resource {
 public:
  explicit OpenFile(UniqueFd fd) : fd_(std::move(fd)) {}
  // The number of bytes written (all of them unless the system stops early).
  Result<std::size_t> write(std::span<const std::uint8_t> bytes);

 private:
  std::mutex mutex_;
  UniqueFd fd_;
};
// Open files and line readers of one page (each holds a descriptor). The
// process raises its own descriptor limit to the system's at start-up, far
// above this.
inline constexpr std::size_t kMaxOpenFilesPerPage = 1024;

inline constexpr calls::PageLimit kOpenFilesLimit{
    [](const calls::Resource& resource) -> std::uint64_t {
      return dynamic_cast<const OpenFile*>(&resource) || dynamic_cast<const LineReaderHandle*>(&resource);
    },
    kMaxOpenFilesPerPage,
    [](std::uint64_t held, std::uint64_t, std::uint64_t) {
      return "this page already holds " + std::to_string(held) +
             " open files and line readers, the most one page may hold; close some first";
    }};

// `custom_flags` as custom_open_flags() admitted them.
Result<std::unique_ptr<OpenFile>> fs_open(const FsPath& path, const files::OpenOptions& options, unsigned mode = 0666,
                                          int custom_flags = 0);

struct WriteOptions {
  bool append = false, create = true, create_new = false;
  unsigned mode = 0666;
};
Result<void> fs_write_file(const FsPath& path, std::string_view bytes, const WriteOptions& options);
Result<void> fs_mkdir(const FsPath& path, bool recursive, unsigned mode);
// `admitted` answers for each entry below a folder removed recursively.
Result<void> fs_remove(const FsPath& path, bool recursive, const files::EntryCheck& admitted = {});
Result<void> fs_rename(const FsPath& from, const FsPath& to);

}  // namespace zorva::services
