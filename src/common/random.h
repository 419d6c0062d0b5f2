#pragma once
// The app's one source of random names and tokens: the kernel's random
// bytes, as lower-case hex. Any thread.

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "common/error.h"

namespace zorva {

// `bytes` random bytes as 2 × `bytes` hex digits. A signal's interruption is
// tried again; any other refusal of the kernel (ENOSYS under a seccomp
// filter, say) fails with the system's text rather than trying for ever.
Result<std::string> random_hex(std::size_t bytes);

// The same from `source`, a stand-in for getrandom(2) (tests).
using RandomSource = ssize_t (*)(void* buffer, std::size_t size, unsigned flags);
Result<std::string> random_hex(std::size_t bytes, RandomSource source);

}  // namespace zorva
