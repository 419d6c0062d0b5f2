#include "common/error.h"

#include <cstring>

namespace zorva {

std::string system_error_text(int errnum) {
  char buffer[256];
  // GNU strerror_r may return a static string instead of filling the buffer.
  const char* description = strerror_r(errnum, buffer, sizeof buffer);
  return std::string(description) + " (os error " + std::to_string(errnum) + ")";
}

}  // namespace zorva
