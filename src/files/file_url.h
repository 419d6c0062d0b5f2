#pragma once
#include <string>
#include <string_view>

#include "common/error.h"

namespace zorva::files {

// "file://" + path, when the path exists (links followed); otherwise "File
// not found". Nothing is normalised or resolved, but what a URL parser would
// read otherwise ("%", "#", "?", spaces, controls, "\\", bytes that are not
// UTF-8) is percent-encoded, so that the URL names this path and no other
// ("notes#1.txt" is "notes%231.txt", never "notes" and a fragment).
Result<std::string> get_file_url(std::string_view path);

}  // namespace zorva::files
