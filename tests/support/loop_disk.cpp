#include "support/loop_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "support/as_user.h"
#include "support/temp_dir.h"

namespace zorva::test {

LoopDisk::LoopDisk(std::size_t bytes) {
  std::string pattern = temp_base() + "/zorva-loop-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  // Searchable by others, so that tests running a subject as another user
  // reach the mount point; the image itself stays root's.
  ::chmod(pattern.c_str(), 0755);
  holder_ = pattern;
  image_ = holder_ + "/disk.img";
  path_ = holder_ + "/mnt";

  const auto give_up = [&](const std::string& why) {
    remove_image_and_folders();
    throw std::runtime_error("cannot make a loop-mounted ext4 disk (the test needs root): " + why);
  };
  const int fd = ::open(image_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) give_up(std::strerror(errno));
  const bool sized = ::ftruncate(fd, static_cast<off_t>(bytes)) == 0;  // sparse: no blocks yet
  const int size_error = errno;
  ::close(fd);
  if (!sized) give_up(std::strerror(size_error));
  if (::mkdir(path_.c_str(), 0755) != 0) give_up(std::strerror(errno));

  const ProgramRun made = run_program({"mkfs.ext4", "-q", "-F", image_});
  if (made.status != 0) give_up("mkfs.ext4: " + made.output);
  // ext4 has ACLs and user xattrs on by default; the options say what the
  // tests rely on. "loop" has mount(8) find a free loop device and release it
  // (autoclear) when the file system is unmounted.
  const ProgramRun mounted = run_program({"mount", "-t", "ext4", "-o", "loop,acl,user_xattr", image_, path_});
  if (mounted.status != 0) give_up("mount: " + mounted.output);
  ::chmod(path_.c_str(), 0755);
}

LoopDisk::~LoopDisk() {
  // A lazy unmount when something still holds the file system: the loop
  // device goes once the last user does.
  if (::umount2(path_.c_str(), 0) != 0) ::umount2(path_.c_str(), MNT_DETACH);
  remove_image_and_folders();
}

void LoopDisk::remove_image_and_folders() {
  ::unlink(image_.c_str());
  ::rmdir(path_.c_str());
  ::rmdir(holder_.c_str());
}

}  // namespace zorva::test
