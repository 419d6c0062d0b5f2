#pragma once
// Checking that a payload is JSON in full before a command runs: simdjson's
// on-demand reader alone skips what nobody asks for.

#include <simdjson.h>

#include <string>
#include <string_view>

namespace zorva::calls {

// The detail of an argument error for JSON that does not parse.
std::string invalid_json(simdjson::error_code error);

// A number read in full: malformed is an error; too large for 64 bits is
// valid JSON (described as a floating point number).
simdjson::error_code validate_number(simdjson::ondemand::value& value);

// Walks every value below `value` (at nesting `depth`; `end` is the end of
// the payload's text), so anything that is not JSON is found. Nesting deeper
// than a fixed limit is refused, as the walk recurses once a level.
simdjson::error_code validate(simdjson::ondemand::value value, int depth, const char* end);
simdjson::error_code validate_elements(simdjson::ondemand::array& array, int depth, const char* end);

}  // namespace zorva::calls
