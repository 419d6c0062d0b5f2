/*
 * Rebuilds text into new strings for sending and showing; the input is left alone and no state is
 * kept between calls. Repairing, quoting and path encoding share one loop: start marks where a
 * sequence begins, U8_NEXT moves i past it, and a negative c means it was ill-formed. Lower-casing
 * and percent decoding go byte by byte and need no valid UTF-8.
 */
#include "common/text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdio>

namespace zorva {

std::string repair_utf8(std::string_view bytes) {
  std::string out;
  // A first guess only: one bad byte becomes the three bytes of U+FFFD, so the result can outgrow
  // the input.
  out.reserve(bytes.size());
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int32_t>(bytes.size());
  std::int32_t i = 0;
  while (i < length) {
    // Fast path for ASCII runs, the usual content of names and paths.
    if (data[i] < 0x80) {
      out.push_back(static_cast<char>(data[i++]));
      continue;
    }
    const std::int32_t start = i;
    UChar32 c;
    // ICU's U8_NEXT consumes exactly one maximal ill-formed subsequence on
    // error, which is the substitution rule the Unicode standard recommends.
    U8_NEXT(data, i, length, c);
    // For the bytes C3 28, only C3 is consumed as ill-formed and replaced; 28 is then read afresh
    // as "(".
    if (c < 0) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(bytes.data() + start, static_cast<std::size_t>(i - start));
    }
  }
  return out;
}

namespace {

bool is_printable(UChar32 c) {
  if (c == ' ') return true;
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR: return false;
    default: return true;
  }
}

}  // namespace

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < length) {
    const std::int32_t start = i;
    UChar32 c;
    U8_NEXT(data, i, length, c);
    // U8_NEXT has already moved i on, so each continue goes straight to the next character of the
    // while loop.
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case '\0': out += "\\0"; continue;
      default: break;
    }
    if (c < 0) c = 0xFFFD;
    if (is_printable(c)) {
      if (c == 0xFFFD && i - start != 3)
        out += "\xEF\xBF\xBD";
      else
        out.append(text.data() + start, static_cast<std::size_t>(i - start));
    } else {
      char escape[16];
      std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(c));
      out += escape;
    }
  }
  out += '"';
  return out;
}

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  // Compares byte ranges rather than calling tolower, so the locale has no say and UTF-8 bytes
  // from 0x80 up pass through.
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must exist and be hex: "%4" has size 2, so at i = 0 the test 2 >= 2 refuses it
    // before either digit is read.
    if (i + 2 >= text.size() || hex_digit(text[i + 1]) < 0 || hex_digit(text[i + 2]) < 0) return std::nullopt;
    // "%2F" gives 2 * 16 + 15 = 47, the byte for "/".
    out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
    i += 2;
  }
  return out;
}

std::string percent_encode_path(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  const auto* data = reinterpret_cast<const std::uint8_t*>(path.data());
  const auto length = static_cast<std::int32_t>(path.size());
  // Writes the high half of the byte, then the low: 0xE9 gives 14 and 9, so "%E9".
  const auto escape = [&](std::uint8_t byte) {
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  };
  std::int32_t i = 0;
  while (i < length) {
    const std::uint8_t byte = data[i];
    if (byte < 0x80) {
      // Controls and space, which a parser drops or ends at; what starts a
      // query or fragment; "%" itself; "\\", which a parser reads as "/";
      // and the rest of the path percent-encode set.
      if (byte <= 0x20 || byte == 0x7f ||
          std::string_view("\"#%<>?`{}\\").find(static_cast<char>(byte)) != std::string_view::npos) {
        escape(byte);
      } else {
        out += static_cast<char>(byte);
      }
      ++i;
      continue;
    }
    const std::int32_t start = i;
    UChar32 c;
    U8_NEXT(data, i, length, c);
    // Ill-formed bytes are escaped one by one instead of becoming U+FFFD, since the URL must still
    // lead back to the very same bytes.
    if (c < 0) {
      for (std::int32_t j = start; j < i; ++j) escape(data[j]);
    } else {
      out.append(path.data() + start, static_cast<std::size_t>(i - start));
    }
  }
  return out;
}

}  // namespace zorva
