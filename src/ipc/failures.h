#pragma once
// The texts with which the shell itself turns a call away. One definition
// each: the page matches on them.

#include <string>
#include <string_view>

namespace zorva::ipc {

// No command of that name (or command key) exists.
inline std::string command_not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

// The caller may not call that command.
inline std::string command_not_allowed(std::string_view name) {
  return "Command " + std::string(name) + " not allowed by ACL";
}

// A command ran out of memory; the app goes on.
inline constexpr std::string_view kOutOfMemory = "out of memory";

}  // namespace zorva::ipc
