#pragma once
// How argument errors describe the value they found ("{found}"): the words
// and digits the page is promised, byte for byte.

#include <simdjson.h>

#include <string>
#include <string_view>

namespace zorva::calls {

// {found}: how an argument error describes a JSON number, from its text. An
// integer is a number without fraction or exponent, other than "-0", that fits
// 64 bits (signed when negative, unsigned otherwise); every other number is
// floating point, written out in full with at least one decimal.
std::string describe_number(std::string_view token);

// Any JSON value described for an argument error; consumes it.
std::string describe(simdjson::ondemand::value& value, simdjson::ondemand::json_type type);

// A number's token in the raw JSON, without what follows it.
std::string_view trim_token(std::string_view token);

}  // namespace zorva::calls
