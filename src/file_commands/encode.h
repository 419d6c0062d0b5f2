#pragma once
// The JSON form of a directory listing: an array of FileEntry objects, their
// members in declaration order.

#include <string>
#include <vector>

#include "files/file_entry.h"

namespace zorva::file_commands {

std::string encode(const std::vector<files::FileEntry>& entries);

}  // namespace zorva::file_commands
