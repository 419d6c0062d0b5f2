// The raw-bytes split: a descriptor (the first line) and a body of JSON, a
// NUL and the members' bytes (the rest).
#include <cstdint>
#include <string>
#include <string_view>

#include "calls/arguments.h"
#include "calls/payload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto newline = input.find('\n');
  if (newline == std::string_view::npos) return 0;
  zorva::calls::Payload payload;
  payload.data.assign(input.substr(newline + 1));
  payload.data.reserve(payload.data.size() + 64);
  if (!zorva::calls::attach_byte_members(payload, input.substr(0, newline))) return 0;
  zorva::calls::Arguments args(payload, "fuzz");
  (void)args.text("path");
  (void)args.bytes("content");
  (void)args.json_value("content");
  return 0;
}
