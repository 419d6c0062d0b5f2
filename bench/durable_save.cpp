/*
 * Fills a uniquely named sibling of the target, so the final rename stays within one filesystem
 * and swaps the content in one step.
 */
#include "durable_save.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

namespace zorva::bench {

bool save_durably(const std::string& target, const std::vector<std::string_view>& pieces) {
  std::string temporary = target + ".floor-XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  bool written = true;
  for (std::string_view piece : pieces) {
    while (written && !piece.empty()) {
      const ssize_t wrote = ::write(fd, piece.data(), piece.size());
      written = wrote > 0;
      // A write may take fewer bytes than asked.
      if (written) piece.remove_prefix(static_cast<std::size_t>(wrote));
    }
  }
  written = written && ::fdatasync(fd) == 0;
  // Closing comes first, so it happens even after a failure.
  written = ::close(fd) == 0 && written;
  if (written && std::rename(temporary.c_str(), target.c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
}

}  // namespace zorva::bench
