#pragma once
// Extraction of a command's arguments from a call's payload, with the argument
// errors the page is promised, byte for byte:
//   "invalid args `{key}` for command `{command}`: {detail}"

#include <simdjson.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "calls/call.h"

namespace zorva::calls {

// What a text argument expects, as argument errors word it.
inline constexpr std::string_view kWantedPathString = "a path string";
inline constexpr std::string_view kWantedString = "a string";
// What each element of a byte list must be.
inline constexpr std::string_view kWantedByte = "u8";
// What an integer argument must be.
inline constexpr std::string_view kWantedInteger = "i64";
// What a floating-point argument must be.
inline constexpr std::string_view kWantedNumber = "f64";

// One member of a payload read as a whole: an object whose own members a
// command looks up by name (`options`), or a list. It owns its parse and
// outlives the payload.
struct JsonTree {
  std::shared_ptr<simdjson::dom::parser> parser;
  simdjson::dom::element root;
};

// Reads named members of one payload. Lookups may come in any order; each key
// is meant to be read once. The payload must outlive this object. Argument
// errors name `command`, the command's own name (without any service key).
class Arguments {
 public:
  Arguments(const Payload& payload, std::string_view command);
  ~Arguments();
  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;

  // The failure of a payload that is not one valid JSON value (and nothing
  // after it); nullopt when it is, and for a raw-bytes payload. Checked
  // before any command runs. Member names are compared after unescaping; a
  // name that occurs twice is an argument error ("duplicate field `key`")
  // when that member is read.
  std::optional<Error> payload_error() const;

  // The request body itself when the page sent raw bytes instead of JSON.
  std::optional<std::string_view> raw_body() const;
  // A JSON string member, its content unchanged.
  Result<std::string> text(std::string_view key, std::string_view wanted = kWantedPathString);
  // A JSON string member that may be missing or null (nullopt then).
  Result<std::optional<std::string>> optional_text(std::string_view key, std::string_view wanted = kWantedString);
  // A JSON array of strings.
  Result<std::vector<std::string>> texts(std::string_view key, std::string_view wanted = kWantedString);
  // Any JSON number, as a double.
  Result<double> number(std::string_view key);
  // A JSON array of integers 0..255, parsed straight into bytes.
  Result<std::vector<std::uint8_t>> bytes(std::string_view key);
  // The same bytes without a copy when they came raw after the JSON (a view
  // of the payload); a list in the JSON is parsed into storage this object
  // keeps. Valid while both live.
  Result<std::span<const std::uint8_t>> byte_view(std::string_view key);
  // A JSON number without fraction or exponent that fits 64 bits signed.
  Result<std::int64_t> integer(std::string_view key);
  // Any JSON value, written out again compactly by our own writer (never the
  // caller's text as it came, so it is safe to hand on as data); nullopt
  // when the member is missing.
  Result<std::optional<std::string>> json_value(std::string_view key);
  // The length of the member's JSON text as the caller sent it, found
  // without reading the value itself; nullopt when the member is missing.
  Result<std::optional<std::size_t>> sent_size(std::string_view key);
  // Any JSON value, parsed once in place from the payload; nullopt when the
  // member is missing or null.
  Result<std::optional<JsonTree>> tree(std::string_view key);

  // The argument error for `key`, for a command that checks a member further
  // than its JSON type.
  Error invalid(std::string_view key, std::string_view detail) const;

 private:
  struct Reader;
  struct Member;
  // The member `key`, where a single JSON value described as `wanted` is
  // expected; fails with the detail of the argument error.
  std::expected<Member, std::string> scalar_member(std::string_view key, std::string_view wanted);
  // The member `key` when it is a well-formed JSON number.
  std::expected<Member, std::string> number_member(std::string_view key, std::string_view wanted);
  // The text of the member `key` as it stands in the payload (a carved byte
  // list written out); nullopt when it is missing.
  std::expected<std::optional<std::string_view>, std::string> raw_member(std::string_view key);
  // The member parsed in full; nullopt when it is missing.
  Result<std::optional<JsonTree>> parsed(std::string_view key);
  // The detail for any key when the page sent raw bytes instead of an object.
  std::optional<std::string> bytes_payload_detail(std::string_view key) const;

  std::unique_ptr<Reader> reader_;
  std::string written_out_;  // a carved byte list as JSON, for raw_member
  // What byte_view parsed from the JSON, kept for its views.
  std::vector<std::vector<std::uint8_t>> parsed_bytes_;
  const Payload& payload_;
  std::string command_;
};

}  // namespace zorva::calls
