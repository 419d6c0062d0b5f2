#pragma once
// The one owning file descriptor. Closed when it goes out of scope; `close()`
// closes now and reports the failure, for writes whose last error only shows
// there (a full disk on a network file system).

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "common/error.h"

namespace zorva {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }
  int release() noexcept { return std::exchange(fd_, -1); }
  void reset(int fd = -1) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes now. EINTR counts as closed: Linux has released the descriptor.
  Result<void> close() noexcept {
    if (fd_ < 0) return {};
    if (::close(release()) != 0 && errno != EINTR) return fail_errno(errno);
    return {};
  }

 private:
  int fd_ = -1;
};

}  // namespace zorva
