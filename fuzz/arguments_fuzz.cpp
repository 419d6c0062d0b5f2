// Call decoding: any bytes as the JSON arguments of a call.
#include <cstdint>
#include <string>

#include "calls/arguments.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zorva::calls::Payload payload;
  payload.data.assign(reinterpret_cast<const char*>(data), size);
  payload.data.reserve(size + 64);  // the reader's padding, as the transport leaves it
  zorva::calls::Arguments args(payload, "fuzz");
  (void)args.payload_error();
  (void)args.text("path");
  (void)args.bytes("content");
  (void)args.integer("handler");
  (void)args.json_value("payload");
  return 0;
}
