#pragma once
// The process's own limit on open descriptors, raised to the system's: the
// soft limit (often 1024) is a leftover of select(), which nothing here uses,
// and pages' open files are capped per page well below the hard one.

#include <sys/resource.h>

namespace zorva {

inline void raise_descriptor_limit() {
  struct rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  (void)::setrlimit(RLIMIT_NOFILE, &limit);  // where the system says no, the old limit stands
}

}  // namespace zorva
