#include "calls/json_validation.h"

#include "calls/byte_list_scan.h"
#include "calls/value_description.h"

namespace zorva::calls {
namespace ondemand = simdjson::ondemand;
namespace {

// A malformed number is a JSON error; one too large for 64 bits is valid JSON
// (it is described as a floating point number).
simdjson::error_code validate_number_token(std::string_view token) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9') ++i;
    return i - start;
  };
  if (i < token.size() && token[i] == '-') ++i;
  if (i < token.size() && token[i] == '0') {
    ++i;
  } else if (digits() == 0) {
    return simdjson::NUMBER_ERROR;
  }
  if (i < token.size() && token[i] == '.') {
    ++i;
    if (digits() == 0) return simdjson::NUMBER_ERROR;
  }
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    if (digits() == 0) return simdjson::NUMBER_ERROR;
  }
  return i == token.size() ? simdjson::SUCCESS : simdjson::NUMBER_ERROR;
}

// Whether a number token is a plain byte (0 to 255 written without a
// leading zero), the one case that needs no closer look.
bool is_plain_byte(std::string_view token) {
  std::size_t n = 0;
  unsigned byte = 0;
  while (n < 3 && n < token.size() && token[n] >= '0' && token[n] <= '9') byte = byte * 10 + unsigned(token[n++] - '0');
  const bool delimited = n == token.size() || std::string_view(" \t\r\n,]}").find(token[n]) != std::string_view::npos;
  return n > 0 && delimited && byte <= 255 && !(n > 1 && token[0] == '0');
}

// Nesting deeper than this is refused: the walk below recurses once a level,
// and a page could otherwise nest deep enough to exhaust the stack. It stays
// below the reader's own bound (simdjson's 1024 levels, counted from the
// document, a level or two above ours), which the reader assumes is never
// passed: past it, its behaviour is undefined.
constexpr int kMaxDepth = 1000;

simdjson::error_code is_null_atom(simdjson::simdjson_result<bool> result) {
  bool null = false;
  if (auto e = std::move(result).get(null)) return e;
  return null ? simdjson::SUCCESS : simdjson::N_ATOM_ERROR;
}

// A number's token, without what follows it.
std::string_view number_token(ondemand::value& value) { return trim_token(value.raw_json_token()); }

// Reads a scalar as the type it claims to be, which checks it in full.
simdjson::error_code validate_scalar(ondemand::value& value, ondemand::json_type type) {
  switch (type) {
    case ondemand::json_type::number: {
      const std::string_view token = number_token(value);
      return is_plain_byte(token) ? simdjson::SUCCESS : validate_number_token(token);
    }
    case ondemand::json_type::string: {
      std::string_view text;
      return value.get_string().get(text);
    }
    case ondemand::json_type::boolean: {
      bool flag;
      return value.get_bool().get(flag);
    }
    case ondemand::json_type::null: return is_null_atom(value.is_null());
    default: return simdjson::INCORRECT_TYPE;
  }
}

}  // namespace

std::string invalid_json(simdjson::error_code error) {
  return std::string("invalid JSON: ") + simdjson::error_message(error);
}

simdjson::error_code validate_number(ondemand::value& value) {
  return validate_number_token(trim_token(value.raw_json_token()));
}

simdjson::error_code validate_elements(ondemand::array& array, int depth, const char* end) {
  for (auto item : array) {
    ondemand::value element;
    if (auto e = item.get(element)) return e;
    if (auto e = validate(element, depth, end)) return e;
  }
  return simdjson::SUCCESS;
}

// Walks every value, so that anything that is not JSON is found before a
// command runs: the on-demand reader alone skips what nobody asks for.
simdjson::error_code validate(ondemand::value value, int depth, const char* end) {
  if (depth > kMaxDepth) return simdjson::DEPTH_ERROR;
  ondemand::json_type type;
  if (auto e = value.type().get(type)) return e;
  if (type == ondemand::json_type::array) {
    // A plain byte list is valid as it stands; left unread, the walk skips it whole.
    if (scan_byte_list(value.raw_json_token().data(), end, [](std::uint8_t) {})) return simdjson::SUCCESS;
    ondemand::array array;
    if (auto e = value.get_array().get(array)) return e;
    return validate_elements(array, depth + 1, end);
  }
  if (type == ondemand::json_type::object) {
    ondemand::object object;
    if (auto e = value.get_object().get(object)) return e;
    for (auto item : object) {
      ondemand::field field;
      std::string_view key;
      if (auto e = std::move(item).get(field)) return e;
      if (auto e = field.unescaped_key().get(key)) return e;
      if (auto e = validate(field.value(), depth + 1, end)) return e;
    }
    return simdjson::SUCCESS;
  }
  return validate_scalar(value, type);
}

}  // namespace zorva::calls
