#pragma once
// The seam between the file layer and the system for the calls where a
// failing disk shows: opening, reading and writing. The process uses the
// system's; a test replaces them for its own scope (ScopedIo) to make a disk
// fill up, a read fail or a write stop short. Any thread.

#include <linux/openat2.h>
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
