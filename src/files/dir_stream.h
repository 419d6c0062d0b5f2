#pragma once
// A folder's entries, read from a descriptor: the one readdir loop of the
// file layer. Any thread; one stream per thread.

#include <dirent.h>

#include <optional>
#include <utility>
#include <string_view>

#include "files/descriptor_io.h"

namespace zorva::files {

class DirStream {
 public:
  struct Entry {
    std::string_view name;  // valid until the next call
    unsigned char type;     // DT_DIR, DT_REG, DT_LNK…; DT_UNKNOWN only when the entry vanished
  };

  // Takes over `folder`, a descriptor opened O_RDONLY | O_DIRECTORY.
  static SysResult<DirStream> open(UniqueFd folder);
  DirStream(DirStream&& other) noexcept : dir_(std::exchange(other.dir_, nullptr)) {}
  DirStream& operator=(DirStream&& other) noexcept {
    std::swap(dir_, other.dir_);
    return *this;
  }
  ~DirStream();

  // The next entry other than "." and "..", nullopt at the end, or the errno
  // of a failing read. An entry's type is read without following a link
  // where the file system does not say.
  SysResult<std::optional<Entry>> next();
  int fd() const { return ::dirfd(dir_); }

 private:
  explicit DirStream(DIR* dir) : dir_(dir) {}
  DIR* dir_;
};

}  // namespace zorva::files
