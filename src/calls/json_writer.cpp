#include "calls/json_writer.h"

#include <simdjson.h>

#include "common/huge_pages.h"
#include "common/text.h"

#include <array>
#include <charconv>
#include <cstring>

namespace zorva::json {
namespace {

// "0," to "255,": each entry holds the digits and the comma, length in [3].
struct ByteText {
  char text[4];
  std::uint8_t length;
};

constexpr std::array<ByteText, 256> make_byte_texts() {
  std::array<ByteText, 256> table{};
  for (int value = 0; value < 256; ++value) {
    ByteText& entry = table[value];
    int length = 0;
    if (value >= 100) entry.text[length++] = static_cast<char>('0' + value / 100);
    if (value >= 10) entry.text[length++] = static_cast<char>('0' + value / 10 % 10);
    entry.text[length++] = static_cast<char>('0' + value % 10);
    entry.text[length++] = ',';
    entry.length = static_cast<std::uint8_t>(length);
  }
  return table;
}

constexpr std::array<ByteText, 256> kByteTexts = make_byte_texts();

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

}  // namespace

void append_string(std::string& out, std::string_view text) {
  // Text from disk or a desktop (file names, dropped or chosen paths) need
  // not be UTF-8, and a JSON reader on the page rejects the whole answer for
  // one bad byte: bad sequences become U+FFFD, as everywhere else.
  if (!simdjson::validate_utf8(text.data(), text.size())) {
    const std::string repaired = repair_utf8(text);
    return append_string(out, repaired);
  }
  out.push_back('"');
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!needs_escape(c)) continue;
    out.append(text.data() + run_start, i - run_start);
    run_start = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.append(escape, sizeof escape);
      }
    }
  }
  out.append(text.data() + run_start, text.size() - run_start);
  out.push_back('"');
}

namespace {

template <typename Integer>
void append_integer(std::string& out, Integer value) {
  char digits[20];  // the longest 64-bit integer, "-9223372036854775808"
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

}  // namespace

void append_uint(std::string& out, std::uint64_t value) { append_integer(out, value); }
void append_int(std::string& out, std::int64_t value) { append_integer(out, value); }

void append_byte_array(std::string& out, std::span<const std::uint8_t> bytes) {
  const std::size_t start = out.size();
  // Room for the worst case ("255," per byte) plus the brackets; trimmed after.
  out.reserve(start + bytes.size() * 4 + 2);
  prefer_huge_pages(out.data() + start, bytes.size() * 4 + 2);
  out.resize(start + bytes.size() * 4 + 2);
  char* cursor = out.data() + start;
  *cursor++ = '[';
  for (const std::uint8_t byte : bytes) {
    const ByteText& entry = kByteTexts[byte];
    std::memcpy(cursor, entry.text, 4);  // copies a spare byte; overwritten next
    cursor += entry.length;
  }
  if (!bytes.empty()) --cursor;  // drop the last comma
  *cursor++ = ']';
  out.resize(static_cast<std::size_t>(cursor - out.data()));
}

std::size_t byte_array_size(std::span<const std::uint8_t> bytes) {
  std::size_t size = 2;  // the brackets
  for (const std::uint8_t byte : bytes) size += kByteTexts[byte].length;
  return bytes.empty() ? size : size - 1;  // no comma after the last
}

std::string number(double value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace zorva::json
