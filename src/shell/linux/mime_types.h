#pragma once
// A file's MIME type as a browser names it for a File: by the name alone,
// from the desktop's shared MIME database. Any thread.

#include <string>

namespace zorva::shell::linux {

// Empty when the name says nothing of it (no known extension), as a browser
// leaves File.type empty then.
std::string mime_type_by_name(const std::string& name);

}  // namespace zorva::shell::linux
