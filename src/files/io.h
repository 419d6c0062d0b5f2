#pragma once
// The seam between the file layer and the system: every call the file layer
// makes on files and folders goes through it. The process uses the system's;
// a test replaces some for its own scope (ScopedIo) to make a disk fill up, a
// flush, a rename or a read fail, or a write stop short. Any thread.

#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace zorva::files {

class Io {
 public:
  virtual ~Io() = default;
  // As openat2(2): a descriptor, or -1 with errno set.
  virtual int open_at(int at, const char* path, const open_how& how);
  // As read(2) and write(2).
  virtual ssize_t read(int fd, void* buffer, std::size_t size);
  virtual ssize_t write(int fd, const void* buffer, std::size_t size);
  // As getdents64(2): the bytes of whole directory records written, 0 at the end, or -1 with errno set.
  virtual ssize_t getdents64(int fd, void* buffer, std::size_t size);
  // As the system calls of the same names: 0 (or a descriptor), or -1 with errno set.
  virtual int openat(int at, const char* path, int flags);
  virtual int fstat(int fd, struct stat* info);
  virtual int fstatat(int at, const char* path, struct stat* info, int flags);
  virtual int statx(int at, const char* path, int flags, unsigned mask, struct statx* info);
  virtual int mkdirat(int at, const char* path, mode_t mode);
  virtual int unlinkat(int at, const char* path, int flags);
  virtual int renameat(int from_at, const char* from, int to_at, const char* to);
  virtual int renameat2(int from_at, const char* from, int to_at, const char* to, unsigned flags);
  virtual int linkat(int from_at, const char* from, int to_at, const char* to, int flags);
  virtual int fallocate(int fd, int mode, off_t offset, off_t length);
  virtual int ftruncate(int fd, off_t length);
  virtual int fdatasync(int fd);
  virtual int fchmod(int fd, mode_t mode);
  virtual int fchown(int fd, uid_t owner, gid_t group);
  virtual int fsync(int fd);
  // As faccessat(2), with the kernel's own check (AT_EACCESS counts ACLs and capabilities).
  virtual int faccessat(int at, const char* path, int mode, int flags);
  // As flistxattr(2), fgetxattr(2), fsetxattr(2) and fremovexattr(2): a size, or -1 with errno set.
  virtual ssize_t fgetxattr(int fd, const char* name, void* value, std::size_t size);
  virtual int fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags);
  virtual ssize_t flistxattr(int fd, char* list, std::size_t size);
  virtual int fremovexattr(int fd, const char* name);
};

// The calls in force: the system's, unless a ScopedIo replaced them.
Io& io();

// Replaces the calls in force while it lives (tests only; not nested across threads).
class ScopedIo {
 public:
  explicit ScopedIo(Io& replacement);
  ~ScopedIo();
  ScopedIo(const ScopedIo&) = delete;
  ScopedIo& operator=(const ScopedIo&) = delete;

 private:
  Io* previous_;
};

}  // namespace zorva::files
