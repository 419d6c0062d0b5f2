#pragma once
// JSON forms of command results.

#include <string>
#include <vector>

#include "files/file_entry.h"

namespace zorva::bridge {

std::string encode(const std::vector<files::FileEntry>& entries);
std::string encode(const std::string& text);

}  // namespace zorva::bridge
