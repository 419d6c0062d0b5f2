#pragma once
// Compact JSON output (no whitespace between tokens), appended to a string.
// Strings get the RFC 8259 escapes: '"' and '\' and control characters are
// escaped, everything else is copied as the UTF-8 it already is.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zorva::json {

// `text` as a JSON string; bytes that are not UTF-8 come out as U+FFFD
// (each maximal ill-formed sequence), so the output is always valid UTF-8.
void append_string(std::string& out, std::string_view text);
void append_uint(std::string& out, std::uint64_t value);
void append_int(std::string& out, std::int64_t value);
inline void append_bool(std::string& out, bool value) { out += value ? "true" : "false"; }
inline std::string boolean(bool value) { return value ? "true" : "false"; }
// A finite number in its shortest exact form (1, 1.5, -0.25).
std::string number(double value);

// A byte list as an array of decimal integers, e.g. [72,105]. The hot path of
// file reads: written straight into the string without building any tree.
void append_byte_array(std::string& out, std::span<const std::uint8_t> bytes);
// The length of what append_byte_array writes, without writing it.
std::size_t byte_array_size(std::span<const std::uint8_t> bytes);

// Convenience: a whole JSON string value.
inline std::string quoted(std::string_view text) {
  std::string out;
  append_string(out, text);
  return out;
}

}  // namespace zorva::json
