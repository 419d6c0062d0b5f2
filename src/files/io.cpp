/*
 * Each wrapper hands its arguments on unchanged and returns what the system gives, with errno left
 * as the call set it. One atomic pointer tells which Io object answers: io() reads it on each use,
 * and a ScopedIo swaps it and later puts the earlier value back. Scopes must therefore end in the
 * reverse of the order they began in.
 */
#include "files/io.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>

namespace zorva::files {
namespace {

// Both objects are constant-initialized, so io() already works while other files' statics are
// being constructed.
Io system_io;
std::atomic<Io*> in_force{&system_io};

}  // namespace

int Io::open_at(int at, const char* path, const open_how& how) {
  // glibc 2.36 has no wrapper for openat2.
  return static_cast<int>(::syscall(SYS_openat2, at, path, &how, sizeof how));
}

// The leading :: matters in these wrappers: without it the name would find the member itself.
ssize_t Io::read(int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); }

ssize_t Io::write(int fd, const void* buffer, std::size_t size) { return ::write(fd, buffer, size); }

ssize_t Io::getdents64(int fd, void* buffer, std::size_t size) { return ::getdents64(fd, buffer, size); }

int Io::openat(int at, const char* path, int flags) { return ::openat(at, path, flags); }

int Io::fstat(int fd, struct stat* info) { return ::fstat(fd, info); }

int Io::fstatat(int at, const char* path, struct stat* info, int flags) { return ::fstatat(at, path, info, flags); }
int Io::statx(int at, const char* path, int flags, unsigned mask, struct statx* info) {
  return ::statx(at, path, flags, mask, info);
}

int Io::mkdirat(int at, const char* path, mode_t mode) { return ::mkdirat(at, path, mode); }

int Io::unlinkat(int at, const char* path, int flags) { return ::unlinkat(at, path, flags); }

int Io::renameat(int from_at, const char* from, int to_at, const char* to) {
  return ::renameat(from_at, from, to_at, to);
}

int Io::renameat2(int from_at, const char* from, int to_at, const char* to, unsigned flags) {
  return ::renameat2(from_at, from, to_at, to, flags);
}

int Io::linkat(int from_at, const char* from, int to_at, const char* to, int flags) {
  return ::linkat(from_at, from, to_at, to, flags);
}

int Io::fallocate(int fd, int mode, off_t offset, off_t length) { return ::fallocate(fd, mode, offset, length); }

int Io::ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }

int Io::fdatasync(int fd) { return ::fdatasync(fd); }

int Io::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int Io::fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }

int Io::fsync(int fd) { return ::fsync(fd); }

int Io::faccessat(int at, const char* path, int mode, int flags) { return ::faccessat(at, path, mode, flags); }

ssize_t Io::fgetxattr(int fd, const char* name, void* value, std::size_t size) {
  return ::fgetxattr(fd, name, value, size);
}

int Io::fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags) {
  return ::fsetxattr(fd, name, value, size, flags);
}

ssize_t Io::flistxattr(int fd, char* list, std::size_t size) { return ::flistxattr(fd, list, size); }

int Io::fremovexattr(int fd, const char* name) { return ::fremovexattr(fd, name); }

// Acquire pairs with the exchange in ScopedIo, so a thread that sees the replacement also sees it
// constructed. A reference kept past the scope would still lead to the replacement.
Io& io() { return *in_force.load(std::memory_order_acquire); }

// The replacement is borrowed and must outlive the scope. With A then B installed, B remembers A
// and A remembers the system's.
ScopedIo::ScopedIo(Io& replacement) : previous_(in_force.exchange(&replacement)) {}

ScopedIo::~ScopedIo() { in_force.store(previous_); }

}  // namespace zorva::files
