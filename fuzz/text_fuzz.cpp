// Text from outside: repaired UTF-8 is valid, and its JSON form reads back as
// the same text.
#include <simdjson.h>

#include <cstdint>
#include <string>

#include "common/text.h"
#include "calls/json_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string repaired = zorva::repair_utf8({reinterpret_cast<const char*>(data), size});
  if (!simdjson::validate_utf8(repaired.data(), repaired.size())) __builtin_trap();
  (void)zorva::debug_quoted(repaired);
  const std::string quoted = zorva::json::quoted(repaired);
  static simdjson::dom::parser parser;  // reused: its buffers are the slow part
  std::string_view back;
  if (parser.parse(simdjson::padded_string(quoted)).get_string().get(back) || back != repaired) __builtin_trap();
  return 0;
}
