#pragma once
// JSON forms of command results.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "files/file_entry.h"

namespace zorva::bridge {

std::string encode(const std::vector<files::FileEntry>& entries);
std::string encode(std::span<const std::uint8_t> bytes);
std::string encode(const std::string& text);

}  // namespace zorva::bridge
