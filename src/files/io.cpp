#include "files/io.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace zorva::files {
namespace {

Io system_io;
std::atomic<Io*> in_force{&system_io};

}  // namespace

int Io::open_at(int at, const char* path, const open_how& how) {
  // glibc 2.36 has no wrapper for openat2.
  return static_cast<int>(::syscall(SYS_openat2, at, path, &how, sizeof how));
}

ssize_t Io::read(int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); }

ssize_t Io::write(int fd, const void* buffer, std::size_t size) { return ::write(fd, buffer, size); }

Io& io() { return *in_force.load(std::memory_order_acquire); }

ScopedIo::ScopedIo(Io& replacement) : previous_(in_force.exchange(&replacement)) {}

ScopedIo::~ScopedIo() { in_force.store(previous_); }

}  // namespace zorva::files
