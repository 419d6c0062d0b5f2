#pragma once
#include <string>
#include <string_view>

#include "common/error.h"

namespace zorva::files {

// "file://" + path, character for character (nothing encoded, normalised or
// resolved), when the path exists (links followed); otherwise "File not found".
Result<std::string> get_file_url(std::string_view path);

}  // namespace zorva::files
