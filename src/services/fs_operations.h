#pragma once
// What the file-system service does on the disk, with its failure texts:
// "<action> path: <path> with error: <system text>". Each takes the path to
// operate on (checked and prepared) and the path to name in failures (as the
// command resolved it). Any thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "common/error.h"
#include "ipc/resource_table.h"

namespace zorva::services {

struct FsPath {
  std::string operate;  // the prepared path
  std::string shown;    // the path as resolved, for failure texts
};

bool fs_exists(const FsPath& path);
// {isFile, isDirectory, isSymlink, size, mtime, atime, birthtime, readonly,
// fileAttribues, dev, ino, mode, nlink, uid, gid, rdev, blksize, blocks},
// following links; times in milliseconds since the epoch, birthtime null
// where the file system keeps none, fileAttribues null (a Windows notion).
Result<std::string> fs_stat(const FsPath& path);
// [{name, isDirectory, isFile, isSymlink}] in the directory's order; a link
// is reported as a link, not as what it points to.
Result<std::string> fs_read_dir(const FsPath& path);
Result<std::string> fs_read_file(const FsPath& path);

// A line reader: each next() is the next line's bytes (its LF and a CR just
// before it removed) and a 0 byte, or a lone 1 byte at the end.
class LineReader final : public ipc::Resource {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  ~LineReader() override;
  Result<std::string> next();
  bool ended() const { return ended_; }

 private:
  std::mutex mutex_;
  int fd_;
  std::string buffer_;
  bool at_eof_ = false, ended_ = false;
};
Result<std::unique_ptr<LineReader>> fs_open_lines(const FsPath& path);

struct OpenOptions {
  bool read = false, write = false, append = false, truncate = false, create = false, create_new = false;
  unsigned mode = 0666;
  int custom_flags = 0;
};
class OpenFile final : public ipc::Resource {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() override;
  // The number of bytes written (all of them unless the system stops early).
  Result<std::size_t> write(std::span<const std::uint8_t> bytes);

 private:
  std::mutex mutex_;
  int fd_;
};
Result<std::unique_ptr<OpenFile>> fs_open(const FsPath& path, const OpenOptions& options);

struct WriteOptions {
  bool append = false, create = true, create_new = false;
  unsigned mode = 0666;
};
Result<void> fs_write_file(const FsPath& path, std::string_view bytes, const WriteOptions& options);
Result<void> fs_mkdir(const FsPath& path, bool recursive, unsigned mode);
Result<void> fs_remove(const FsPath& path, bool recursive);
Result<void> fs_rename(const FsPath& from, const FsPath& to);

}  // namespace zorva::services
