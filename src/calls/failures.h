#pragma once
// The texts with which the shell itself turns a call away. One definition
// each: the page matches on them.

#include <cstddef>
#include <string>
#include <string_view>

namespace zorva::calls {

// No command name is longer: a longer one is turned away before it is
// looked up.
inline constexpr std::size_t kMostCommandName = 256;

// A caller's command name as a refusal repeats it: whole up to 64 bytes,
// else its first 64 (never cutting a UTF-8 sequence) and "…".
inline std::string shown_name(std::string_view name) {
  constexpr std::size_t kShown = 64;
  if (name.size() <= kShown) return std::string(name);
  std::size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return std::string(name.substr(0, cut)) + "\u2026";
}

// No command of that name (or command key) exists.
inline std::string command_not_found(std::string_view name) { return "Command " + shown_name(name) + " not found"; }

// The caller may not call that command.
inline std::string command_not_allowed(std::string_view name) {
  return "Command " + shown_name(name) + " not allowed by ACL";
}

// A command ran out of memory; the app goes on.
inline constexpr std::string_view kOutOfMemory = "out of memory";

}  // namespace zorva::calls
