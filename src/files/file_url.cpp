/*
 * Builds a file URL for a path that stat can reach.
 */
#include "files/file_url.h"

#include <sys/stat.h>

#include "common/text.h"
#include "files/path.h"

namespace zorva::files {

Result<std::string> get_file_url(std::string_view path) {
  struct stat info;
  // NUL is tested first, since c_str() would make stat see a shorter path.
  if (has_nul(path) || ::stat(std::string(path).c_str(), &info) != 0) return fail("File not found");
  return "file://" + percent_encode_path(path);
}

}  // namespace zorva::files
