#pragma once
// Plain JSON byte lists, read straight from their text.

#include <cstdint>

namespace zorva::calls {

// A plain JSON list of integers 0..255 (no leading zeros, no fractions or
// exponents) whose text starts at `at` ('['), scanned directly: the common
// case, many times faster than walking the values. `byte` gets each value;
// the end of the list, or null when the text is anything else (including
// every malformed list), which the general walk then judges and describes.
template <typename Sink>
const char* scan_byte_list(const char* at, const char* end, Sink&& byte) {
  const auto space = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
  if (at >= end || *at != '[') return nullptr;
  ++at;
  while (at < end && space(*at)) ++at;
  if (at < end && *at == ']') return at + 1;
  while (at < end) {
    while (at < end && space(*at)) ++at;
    if (at >= end || *at < '0' || *at > '9') return nullptr;
    unsigned value = unsigned(*at++ - '0');
    if (value != 0) {  // a leading zero stands alone
      if (at < end && *at >= '0' && *at <= '9') value = value * 10 + unsigned(*at++ - '0');
      if (at < end && *at >= '0' && *at <= '9') value = value * 10 + unsigned(*at++ - '0');
    }
    if (value > 255) return nullptr;
    byte(static_cast<std::uint8_t>(value));
    while (at < end && space(*at)) ++at;
    if (at >= end) return nullptr;
    if (*at == ']') return at + 1;
    if (*at++ != ',') return nullptr;  // a fourth digit, a fraction, an exponent, anything else
  }
  return nullptr;
}

}  // namespace zorva::calls
