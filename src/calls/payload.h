#pragma once
#include <string_view>

#include "common/error.h"
#include "calls/call.h"

namespace zorva::calls {

// Splits a payload that carries byte members after its JSON: `data` is the
// JSON, a NUL, then the members' bytes in order; `descriptor` is the JSON
// list [[key, size], ...] the page sent alongside. Fails, leaving the payload
// as it was, when the two do not fit together.
Result<void> attach_byte_members(Payload& payload, std::string_view descriptor);

// Moves the large plain byte lists among a JSON object's members out of the
// JSON into byte members, as the page's transport sends them, so the JSON
// reader need not index millions of numbers. Payloads it cannot read plainly
// (not one object, escaped or repeated member names, anything unexpected)
// stay as they are, for the reader to judge.
void carve_byte_lists(Payload& payload);

}  // namespace zorva::calls
