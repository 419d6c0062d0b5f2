#include "calls/value_description.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "common/text.h"
#include "calls/json_writer.h"

namespace zorva::calls {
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

}  // namespace

std::string_view trim_token(std::string_view token) {
  const auto end = token.find_first_of(" \t\r\n,]}");
  return token.substr(0, end);
}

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

}  // namespace zorva::calls
