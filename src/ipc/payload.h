#pragma once
#include <string_view>

#include "common/error.h"
#include "ipc/call.h"

namespace zorva::ipc {

// Splits a payload that carries byte members after its JSON: `data` is the
// JSON, a NUL, then the members' bytes in order; `descriptor` is the JSON
// list [[key, size], ...] the page sent alongside. Fails, leaving the payload
// as it was, when the two do not fit together.
Result<void> attach_byte_members(Payload& payload, std::string_view descriptor);

}  // namespace zorva::ipc
