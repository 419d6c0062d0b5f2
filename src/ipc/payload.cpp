/*
 * Turns the bytes behind a payload's JSON into named ranges: sizes from the descriptor are walked
 * off from the first NUL, and the payload changes only once they cover the data exactly.
 */
#include "ipc/payload.h"

#include <simdjson.h>

namespace zorva::ipc {

Result<void> attach_byte_members(Payload& payload, std::string_view descriptor) {
  const auto malformed = [] { return fail("malformed call: byte members do not match the payload"); };
  simdjson::dom::parser parser;
  simdjson::dom::array list;
  if (parser.parse(simdjson::padded_string(descriptor)).get(list)) return malformed();
  const std::size_t separator = payload.data.find('\0');
  if (separator == std::string::npos) return malformed();
  std::vector<Payload::ByteMember> members;
  std::size_t offset = separator + 1;
  for (simdjson::dom::element item : list) {
    simdjson::dom::array pair;
    std::string_view key;
    std::uint64_t size = 0;
    if (item.get(pair) || pair.size() != 2 || pair.at(0).get(key) || pair.at(1).get(size)) return malformed();
    // Written as a subtraction because offset never passes the data's size, while offset + size
    // could wrap.
    if (size > payload.data.size() - offset) return malformed();
    members.push_back({std::string(key), offset, static_cast<std::size_t>(size)});
    offset += static_cast<std::size_t>(size);
  }
  // With "{}", a NUL and three bytes, [["f",3]] runs from offset 3 to 6, the whole size.
  if (offset != payload.data.size()) return malformed();
  payload.json_size = separator;
  payload.byte_members = std::move(members);
  return {};
}

}  // namespace zorva::ipc
