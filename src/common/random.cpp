/*
 * Collects random bytes from a source, getrandom by default, and spells them as hex.
 */
#include "common/random.h"

#include <sys/random.h>

#include <cerrno>
#include <vector>

namespace zorva {

Result<std::string> random_hex(std::size_t bytes) { return random_hex(bytes, ::getrandom); }

Result<std::string> random_hex(std::size_t bytes, RandomSource source) {
  std::vector<unsigned char> random(bytes);
  std::size_t got = 0;
  while (got < bytes) {
    // The source may give fewer bytes than asked for, so each turn requests only the remainder.
    const ssize_t n = source(random.data() + got, bytes - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      // EINTR matches no branch, so the loop simply asks again.
      return fail_errno(errno);
    } else if (n == 0) {
      return fail_errno(EIO);  // a source that gives nothing and says nothing
    }
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * bytes);
  // High half first: byte 0x3f becomes "3f".
  for (const unsigned char b : random) (text += kHex[b >> 4]) += kHex[b & 15];
  return text;
}

}  // namespace zorva
