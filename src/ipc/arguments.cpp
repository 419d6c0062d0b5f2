#include "ipc/arguments.h"

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "common/huge_pages.h"
#include "common/text.h"
#include "ipc/byte_list_scan.h"
#include "common/try.h"
#include "ipc/json_writer.h"

namespace zorva::ipc {
namespace ondemand = simdjson::ondemand;

namespace {

// A double as argument errors show it: the shortest digits that read back
// as the same value, never an exponent, and ".0" when there is no fraction.
std::string format_float(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // Shortest round-trip digits in scientific form, then written out in full.
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const auto e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  std::string out;
  if (mantissa.starts_with('-')) {
    out += '-';
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits += c;
  // The value is 0.d1d2d3... × 10^(exponent + 1).
  const int point = exponent + 1;
  if (point <= 0) {
    out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0') + ".0";
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

// A valid JSON number token in normalised scientific form: its significant
// digits, one before the point, then "e" and the exponent ("1e400",
// "-2.5e-400"). Exponents too large for 64 bits saturate.
std::string scientific_text(std::string_view token) {
  std::string out;
  if (token.starts_with('-')) {
    out += '-';
    token.remove_prefix(1);
  }
  const auto e = token.find_first_of("eE");
  const std::string_view mantissa = token.substr(0, e);
  std::int64_t exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view text = token.substr(e + 1);
    const bool negative = text.starts_with('-');
    if (text.starts_with('-') || text.starts_with('+')) text.remove_prefix(1);
    constexpr std::int64_t kCap = std::int64_t(1) << 60;
    for (const char c : text) exponent = exponent >= kCap / 10 ? kCap : exponent * 10 + (c - '0');
    if (negative) exponent = -exponent;
  }
  // The value is 0.DIGITS x 10^(exponent + digits before the point).
  const auto point = mantissa.find('.');
  std::string digits(mantissa.substr(0, point));
  exponent += static_cast<std::int64_t>(digits.size());
  if (point != std::string_view::npos) digits += mantissa.substr(point + 1);
  const auto first = digits.find_first_not_of('0');
  if (first == std::string::npos) return out + "0.0";
  exponent -= static_cast<std::int64_t>(first);
  digits = digits.substr(first, digits.find_last_not_of('0') + 1 - first);
  out += digits[0];
  if (digits.size() > 1) out += "." + digits.substr(1);
  return out + "e" + std::to_string(exponent - 1);
}

std::string_view trim_token(std::string_view token) {
  const auto end = token.find_first_of(" \t\r\n,]}");
  return token.substr(0, end);
}

}  // namespace

std::string describe_number(std::string_view token) {
  const bool fraction = token.find_first_of(".eE") != std::string_view::npos || token == "-0";
  if (!fraction) {
    const char* first = token.data();
    const char* last = first + token.size();
    if (token.starts_with('-')) {
      std::int64_t value;
      if (auto [end, ec] = std::from_chars(first, last, value); ec == std::errc{} && end == last)
        return "integer `" + std::to_string(value) + "`";
    } else {
      std::uint64_t value;
      if (auto [end, ec] = std::from_chars(first, last, value); ec == std::errc{} && end == last)
        return "integer `" + std::to_string(value) + "`";
    }
  }
  const double value = std::strtod(std::string(token).c_str(), nullptr);
  // Past the range of a double (1e400, 1e-400) the value is described as it
  // was written, not as the infinity or zero it would round to.
  const bool nonzero = token.substr(0, token.find_first_of("eE")).find_first_of("123456789") != std::string_view::npos;
  if (std::isinf(value) || (value == 0 && nonzero)) return "floating point `" + scientific_text(token) + "`";
  return "floating point `" + format_float(value) + "`";
}

namespace {

std::string invalid_json(simdjson::error_code error) {
  return std::string("invalid JSON: ") + simdjson::error_message(error);
}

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

simdjson::error_code validate_number(ondemand::value& value) {
  return validate_number_token(trim_token(value.raw_json_token()));
}

// {found} for any JSON value; consumes it.
std::string describe(ondemand::value& value, ondemand::json_type type) {
  switch (type) {
    case ondemand::json_type::null: return "null";
    case ondemand::json_type::boolean: {
      bool flag = false;
      if (value.get_bool().get(flag)) return "boolean";
      return flag ? "boolean `true`" : "boolean `false`";
    }
    case ondemand::json_type::number: return describe_number(trim_token(value.raw_json_token()));
    case ondemand::json_type::string: {
      std::string_view text;
      if (value.get_string().get(text)) return "string";
      return "string " + debug_quoted(text);
    }
    case ondemand::json_type::array: return "sequence";
    case ondemand::json_type::object: return "map";
  }
  return "unknown";
}

}  // namespace

struct Arguments::Member {
  ondemand::value value;
  ondemand::json_type type;
};

namespace {

// Whether a number token is a plain byte (0 to 255 written without a
// leading zero), the one case that needs no closer look.
bool is_plain_byte(std::string_view token) {
  std::size_t n = 0;
  unsigned byte = 0;
  while (n < 3 && n < token.size() && token[n] >= '0' && token[n] <= '9') byte = byte * 10 + unsigned(token[n++] - '0');
  const bool delimited = n == token.size() || std::string_view(" \t\r\n,]}").find(token[n]) != std::string_view::npos;
  return n > 0 && delimited && byte <= 255 && !(n > 1 && token[0] == '0');
}

// A member that must be a JSON array, as one; else the detail of the error.
std::expected<ondemand::array, std::string> as_sequence(ondemand::value& value, ondemand::json_type type) {
  if (type != ondemand::json_type::array)
    return std::unexpected("invalid type: " + describe(value, type) + ", expected a sequence");
  ondemand::array array;
  if (auto e = value.get_array().get(array)) return std::unexpected(invalid_json(e));
  return array;
}

// Nesting deeper than this is refused: the walk below recurses once a level,
// and a page could otherwise nest deep enough to exhaust the stack.
constexpr int kMaxDepth = 1024;

simdjson::error_code validate(ondemand::value value, int depth, const char* end);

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

}  // namespace

struct Arguments::Reader {
  ondemand::parser parser;
  ondemand::document document;
  simdjson::error_code state = simdjson::SUCCESS;  // of reading the payload
  bool is_object = false;
  std::vector<std::string> duplicated;  // member names that occur more than once

  // Reads the whole payload once: it must be one JSON value and nothing else.
  // Top-level member names are noted, after unescaping, to find duplicates.
  simdjson::error_code check(std::string_view json) {
    ondemand::json_type type;
    if (auto e = document.type().get(type)) return e;
    if (type == ondemand::json_type::object) {
      is_object = true;
      ondemand::object object;
      if (auto e = document.get_object().get(object)) return e;
      std::vector<std::string> seen;
      for (auto item : object) {
        ondemand::field field;
        std::string_view key;
        if (auto e = std::move(item).get(field)) return e;
        if (auto e = field.unescaped_key().get(key)) return e;
        if (std::ranges::find(seen, key) == seen.end()) {
          seen.emplace_back(key);
        } else if (std::ranges::find(duplicated, key) == duplicated.end()) {
          duplicated.emplace_back(key);
        }
        if (auto e = validate(field.value(), 1, json.data() + json.size())) return e;
      }
    } else if (type == ondemand::json_type::array) {
      ondemand::array array;
      if (auto e = document.get_array().get(array)) return e;
      if (auto e = validate_elements(array, 1, json.data() + json.size())) return e;
    } else {
      return check_lone_scalar(json);
    }
    // Past the end of the root value there must be nothing left to read.
    const char* rest = nullptr;
    if (!document.current_location().get(rest)) return simdjson::TRAILING_CONTENT;
    document.rewind();
    return simdjson::SUCCESS;
  }

  // A payload that is one scalar (never an argument object, so never large):
  // the full parser checks it, and that nothing but white space follows it.
  static simdjson::error_code check_lone_scalar(std::string_view json) {
    simdjson::dom::parser parser;
    return parser.parse(simdjson::padded_string(json)).error();
  }

  // The JSON member `key` (compared after unescaping) and its type, or the
  // detail of the argument error that says why it cannot be read. `absent`
  // (when given) is set when the member is simply not there.
  std::expected<Member, std::string> find(std::string_view key, const std::string& command, bool* absent = nullptr) {
    if (state) return std::unexpected(invalid_json(state));
    if (absent) *absent = false;
    if (std::ranges::find(duplicated, key) != duplicated.end())
      return std::unexpected("duplicate field `" + std::string(key) + "`");
    if (is_object) {
      document.rewind();
      ondemand::object object;
      if (auto e = document.get_object().get(object)) return std::unexpected(invalid_json(e));
      for (auto item : object) {
        ondemand::field field;
        std::string_view name;
        if (auto e = std::move(item).get(field)) return std::unexpected(invalid_json(e));
        if (auto e = field.unescaped_key().get(name)) return std::unexpected(invalid_json(e));
        if (name != key) continue;
        Member member{field.value(), {}};
        if (auto e = member.value.type().get(member.type)) return std::unexpected(invalid_json(e));
        return member;
      }
    }
    if (absent) *absent = true;
    return std::unexpected("command " + command + " missing required key " + std::string(key));
  }
};

Arguments::Arguments(const Payload& payload, std::string_view command)
    : reader_(std::make_unique<Reader>()), payload_(payload), command_(command) {
  if (payload.kind != Payload::Kind::json) return;
  Reader& r = *reader_;
  // The JSON may be followed by byte members: the buffer's capacity past the
  // JSON is the reader's padding either way.
  const std::string_view json = payload.json();
  const simdjson::padded_string_view view(json.data(), json.size(), payload.data.capacity());
  if ((r.state = r.parser.iterate(view).get(r.document))) return;
  r.state = r.check(json);
}

std::optional<Error> Arguments::payload_error() const {
  if (!reader_->state) return std::nullopt;
  return Error{"invalid JSON in the arguments of command `" + command_ +
               "`: " + simdjson::error_message(reader_->state)};
}

Arguments::~Arguments() = default;

std::optional<std::string_view> Arguments::raw_body() const {
  if (payload_.kind != Payload::Kind::raw_bytes) return std::nullopt;
  return std::string_view(payload_.data);
}

Error Arguments::argument_error(std::string_view key, std::string_view detail) const {
  return {"invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + std::string(detail)};
}

std::optional<std::string> Arguments::bytes_payload_detail(std::string_view key) const {
  if (payload_.kind != Payload::Kind::raw_bytes) return std::nullopt;
  return "command " + command_ + " expected a value for key " + std::string(key) +
         " but the IPC call used a bytes payload";
}

std::expected<Arguments::Member, std::string> Arguments::scalar_member(std::string_view key, std::string_view wanted) {
  if (auto detail = bytes_payload_detail(key)) return std::unexpected(*detail);
  // A byte array sent as raw bytes is, as JSON would have been, a sequence.
  if (payload_.byte_member(key)) return std::unexpected("invalid type: sequence, expected " + std::string(wanted));
  return reader_->find(key, command_);
}

Result<std::string> Arguments::text(std::string_view key, std::string_view wanted) {
  const auto error = [&](std::string_view detail) { return std::unexpected(argument_error(key, detail)); };
  auto member = scalar_member(key, wanted);
  if (!member) return error(member.error());
  auto& [value, type] = *member;
  if (type == ondemand::json_type::number) {
    // Validate before describing: a malformed number is a JSON error.
    if (auto e = validate_number(value)) return error(invalid_json(e));
  }
  if (type != ondemand::json_type::string)
    return error("invalid type: " + describe(value, type) + ", expected " + std::string(wanted));
  std::string_view content;
  if (auto e = value.get_string().get(content)) return error(invalid_json(e));
  return std::string(content);
}

Result<std::vector<std::uint8_t>> Arguments::bytes(std::string_view key) {
  const auto error = [&](std::string_view detail) { return std::unexpected(argument_error(key, detail)); };
  if (auto detail = bytes_payload_detail(key)) return error(*detail);
  if (const auto* member = payload_.byte_member(key)) {
    const auto* first = reinterpret_cast<const std::uint8_t*>(payload_.data.data() + member->offset);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(member->size);
    prefer_huge_pages(bytes.data(), member->size);
    bytes.assign(first, first + member->size);
    return bytes;
  }
  auto member = reader_->find(key, command_);
  if (!member) return error(member.error());
  // Large lists reach here as byte members (see carve_byte_lists); what is
  // left is small, and walked.
  auto array = as_sequence(member->value, member->type);
  if (!array) return error(array.error());

  std::vector<std::uint8_t> bytes;
  // A byte takes at least two characters of JSON ("0,"): a cheap upper bound.
  bytes.reserve(payload_.json().size() / 2);
  prefer_huge_pages(bytes.data(), bytes.capacity());
  for (auto item : *array) {
    ondemand::value element;
    if (auto e = item.get(element)) return error(invalid_json(e));
    const std::string_view token = element.raw_json_token();
    // Fast path: one to three digits, no leading zero, then a delimiter.
    const auto digit = [&](std::size_t i) { return i < token.size() && token[i] >= '0' && token[i] <= '9'; };
    std::size_t n = 0;
    unsigned byte = 0;
    while (n < 3 && digit(n)) byte = byte * 10 + unsigned(token[n++] - '0');
    const bool delimited = n == token.size() || std::string_view(" \t\r\n,]").find(token[n]) != std::string_view::npos;
    if (n > 0 && delimited && byte <= 255 && !(n > 1 && token[0] == '0')) {
      bytes.push_back(static_cast<std::uint8_t>(byte));
      continue;
    }
    // Everything else: validate and describe.
    ondemand::json_type element_type;
    if (auto e = element.type().get(element_type)) return error(invalid_json(e));
    if (element_type == ondemand::json_type::number) {
      if (auto e = validate_number(element)) return error(invalid_json(e));
      const std::string found = describe_number(trim_token(token));
      if (found.starts_with("integer"))
        return error("invalid value: " + found + ", expected " + std::string(kWantedByte));
      return error("invalid type: " + found + ", expected " + std::string(kWantedByte));
    }
    return error("invalid type: " + describe(element, element_type) + ", expected " + std::string(kWantedByte));
  }
  return bytes;
}

}  // namespace zorva::ipc

namespace zorva::ipc {

Result<std::int64_t> Arguments::integer(std::string_view key) {
  const auto error = [&](std::string_view detail) { return std::unexpected(argument_error(key, detail)); };
  auto member = scalar_member(key, kWantedInteger);
  if (!member) return error(member.error());
  auto& [value, type] = *member;
  if (type != ondemand::json_type::number)
    return error("invalid type: " + describe(value, type) + ", expected " + std::string(kWantedInteger));
  if (auto e = validate_number(value)) return error(invalid_json(e));
  const std::string_view token = trim_token(value.raw_json_token());
  std::int64_t number = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), number);
  if (ec == std::errc{} && end == token.data() + token.size() && token != "-0") return number;
  const std::string found = describe_number(token);
  return error((found.starts_with("integer") ? "invalid value: " : "invalid type: ") + found + ", expected " +
               std::string(kWantedInteger));
}

Result<std::optional<std::string>> Arguments::json_value(std::string_view key) {
  const auto error = [&](std::string_view detail) { return std::unexpected(argument_error(key, detail)); };
  if (auto detail = bytes_payload_detail(key)) return error(*detail);
  if (const auto* member = payload_.byte_member(key)) {
    std::string out;
    json::append_byte_array(
        out, {reinterpret_cast<const std::uint8_t*>(payload_.data.data() + member->offset), member->size});
    return out;
  }
  bool absent = false;
  auto member = reader_->find(key, command_, &absent);
  if (!member) {
    if (absent) return std::nullopt;
    return error(member.error());
  }
  auto& [value, type] = *member;
  std::string_view raw;
  simdjson::error_code e = simdjson::SUCCESS;
  if (type == ondemand::json_type::array) {
    ondemand::array array;
    if (!(e = value.get_array().get(array))) e = array.raw_json().get(raw);
  } else if (type == ondemand::json_type::object) {
    ondemand::object object;
    if (!(e = value.get_object().get(object))) e = object.raw_json().get(raw);
  } else {
    // A scalar's token runs up to the next structural character: drop the
    // white space before it (a string's own content is inside its quotes).
    raw = value.raw_json_token();
    while (!raw.empty() && std::string_view(" \t\r\n").find(raw.back()) != std::string_view::npos) raw.remove_suffix(1);
  }
  if (e) return error(invalid_json(e));
  // The on-demand reader skips what it is not asked for: parse the value in
  // full, so that only well-formed JSON is passed on, and write it anew.
  simdjson::dom::parser parser;
  simdjson::dom::element parsed;
  if (auto failure = parser.parse(simdjson::padded_string(raw)).get(parsed)) return error(invalid_json(failure));
  return simdjson::minify(parsed);
}

Result<std::optional<std::string>> Arguments::optional_text(std::string_view key, std::string_view wanted) {
  if (!bytes_payload_detail(key) && !payload_.byte_member(key)) {
    bool absent = false;
    auto member = reader_->find(key, command_, &absent);
    if (absent || (member && member->type == ondemand::json_type::null)) return std::nullopt;
  }
  ZORVA_TRY(std::string value, text(key, wanted));
  return value;
}

Result<std::vector<std::string>> Arguments::texts(std::string_view key, std::string_view wanted) {
  const auto error = [&](std::string_view detail) { return std::unexpected(argument_error(key, detail)); };
  auto member = scalar_member(key, "a sequence");
  if (!member) return error(member.error());
  auto array = as_sequence(member->value, member->type);
  if (!array) return error(array.error());
  std::vector<std::string> out;
  for (auto item : *array) {
    ondemand::value element;
    ondemand::json_type element_type;
    if (auto e = item.get(element)) return error(invalid_json(e));
    if (auto e = element.type().get(element_type)) return error(invalid_json(e));
    if (element_type != ondemand::json_type::string)
      return error("invalid type: " + describe(element, element_type) + ", expected " + std::string(wanted));
    std::string_view content;
    if (auto e = element.get_string().get(content)) return error(invalid_json(e));
    out.emplace_back(content);
  }
  return out;
}

Result<double> Arguments::number(std::string_view key) {
  const auto error = [&](std::string_view detail) { return std::unexpected(argument_error(key, detail)); };
  auto member = scalar_member(key, kWantedNumber);
  if (!member) return error(member.error());
  auto& [value, type] = *member;
  if (type != ondemand::json_type::number)
    return error("invalid type: " + describe(value, type) + ", expected " + std::string(kWantedNumber));
  double number = 0;
  if (auto e = value.get_double().get(number)) return error(invalid_json(e));
  return number;
}

}  // namespace zorva::ipc
