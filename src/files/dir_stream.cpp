/*
 * Wraps a DIR stream around a folder descriptor and hands out its entries one at a time, with
 * ownership passing from the UniqueFd to the stream.
 */
#include "files/dir_stream.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "files/io.h"

namespace zorva::files {

SysResult<DirStream> DirStream::open(UniqueFd folder) {
  DIR* dir = ::fdopendir(folder.get());
  if (!dir) return std::unexpected(errno);
  // Released only after fdopendir succeeded; on failure the UniqueFd still closes the descriptor.
  folder.release();  // the stream owns it now
  return DirStream(dir);
}

DirStream::~DirStream() {
  if (dir_) ::closedir(dir_);
}

SysResult<std::optional<DirStream::Entry>> DirStream::next() {
  for (;;) {
    // readdir returns null both at the end and on failure; only a cleared errno tells them apart.
    errno = 0;
    const dirent* entry = ::readdir(dir_);
    if (!entry) {
      if (errno != 0) return std::unexpected(errno);
      return std::nullopt;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat info;
      if (io().fstatat(::dirfd(dir_), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) type = IFTODT(info.st_mode);
    }
    return Entry{name, type};
  }
}

}  // namespace zorva::files
