#pragma once
// Extraction of a command's arguments from a call's payload, with the argument
// errors the page is promised, byte for byte:
//   "invalid args `{key}` for command `{command}`: {detail}"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "shell/call.h"

namespace zorva::bridge {

// What a text argument expects, as argument errors word it.
inline constexpr std::string_view kWantedPathString = "a path string";
inline constexpr std::string_view kWantedString = "a string";
// What each element of a byte list must be.
inline constexpr std::string_view kWantedByte = "u8";

// Reads named members of one payload. Lookups may come in any order; each key
// is meant to be read once. The payload must outlive this object.
class Arguments {
 public:
  Arguments(const shell::Payload& payload, std::string_view command);
  ~Arguments();
  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;

  // A JSON string member, its content unchanged.
  Result<std::string> text(std::string_view key, std::string_view wanted = kWantedPathString);
  // A JSON array of integers 0..255, parsed straight into bytes.
  Result<std::vector<std::uint8_t>> bytes(std::string_view key);

 private:
  struct Reader;
  Error argument_error(std::string_view key, std::string_view detail) const;
  // The detail for any key when the page sent raw bytes instead of an object.
  std::optional<std::string> bytes_payload_detail(std::string_view key) const;

  std::unique_ptr<Reader> reader_;
  const shell::Payload& payload_;
  std::string command_;
};

// {found}: how an argument error describes a JSON number, from its text
// (serde's rules: an integer fits 64 bits and has no fraction, exponent or "-0").
std::string describe_number(std::string_view token);

}  // namespace zorva::bridge
