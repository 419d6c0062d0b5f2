/*
 * Mounts a size-limited tmpfs on a folder of its own and takes both away on destruction.
 */
#include "support/small_disk.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "support/temp_dir.h"

namespace zorva::test {

// `mkdtemp` writes the unique name over the six X's, so the pattern must be a mutable string.
SmallDisk::SmallDisk(std::size_t bytes) {
  std::string pattern = temp_base() + "/zorva-disk-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  // For 262144 bytes this gives "size=262144,mode=0777"; the mode lets other users write there
  // too.
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    // Saved before `rmdir`, which may overwrite `errno`. The folder is removed here because a
    // constructor that throws gets no destructor call.
    const int error = errno;
    ::rmdir(path_.c_str());
    throw std::runtime_error("cannot mount a small tmpfs (the test needs root): " + std::string(std::strerror(error)));
  }
}

// Detaching works even while files on the disk are still open, and it uncovers the empty folder
// for `rmdir`.
SmallDisk::~SmallDisk() {
  ::umount2(path_.c_str(), MNT_DETACH);
  ::rmdir(path_.c_str());
}

}  // namespace zorva::test
