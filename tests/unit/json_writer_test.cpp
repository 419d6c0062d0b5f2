/*
 * Pins the exact text the JSON writer produces for strings, byte arrays and signed integers. The
 * size function is held to the length of the array text actually written, so the two have to
 * change together.
 */
#include "calls/json_writer.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace zorva::json {
namespace {

TEST(JsonWriter, StringEscapes) {
  struct Case {
    std::string_view text, json;
  };
  // The control-character case gives its length, 3, because a view made from the bare literal
  // would stop at the leading NUL and be empty.
  const Case cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"quote \" and backslash \\", R"("quote \" and backslash \\")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string_view("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"\x7f", "\"\x7f\""},                         // DEL is not a JSON control character
      {"/slash", R"("/slash")"},                    // not escaped
      {"héllo ☃ 😀", "\"héllo ☃ 😀\""},               // UTF-8 as it is
      {"\xE2\x80\xA8", "\"\xE2\x80\xA8\""},         // U+2028 too
      {"x\xffy", "\"x\xEF\xBF\xBDy\""},             // a name that is not UTF-8: U+FFFD, never invalid JSON
      {"\"\xE2\x80\n", "\"\\\"\xEF\xBF\xBD\\n\""},  // a cut sequence, then escapes as usual
  };
  for (const Case& c : cases) EXPECT_EQ(quoted(c.text), c.json) << "text: " << c.text;
}

TEST(JsonWriter, ByteArrays) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string_view json;
  };
  const Case cases[] = {
      {{}, "[]"}, {{0}, "[0]"}, {{72, 105}, "[72,105]"}, {{9, 10, 99, 100, 255}, "[9,10,99,100,255]"}};
  for (const Case& c : cases) {
    // Starting from "x" shows that appending keeps what the string already holds. The size counts
    // the array alone: for {72, 105} the string becomes x[72,105] while the size is 8.
    std::string out = "x";
    append_byte_array(out, c.bytes);
    EXPECT_EQ(out, "x" + std::string(c.json));
    EXPECT_EQ(byte_array_size(c.bytes), c.json.size()) << c.json;
  }
}

TEST(JsonWriter, EveryByteValue) {
  std::vector<std::uint8_t> bytes(256);
  std::string expected = "[";
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the loop.
  for (int i = 0; i < 256; ++i) {
    bytes[i] = static_cast<std::uint8_t>(i);
    expected += (i ? "," : "") + std::to_string(i);
  }
  std::string out;
  append_byte_array(out, bytes);
  EXPECT_EQ(out, expected + "]");
  EXPECT_EQ(byte_array_size(bytes), out.size());
}

TEST(JsonWriter, SignedIntegers) {
  // The minimum has no positive counterpart in 64 bits, so a writer that simply negated it would
  // overflow.
  for (const std::int64_t value :
       {std::int64_t{0}, std::int64_t{-1}, std::int64_t{1734480000123}, std::numeric_limits<std::int64_t>::min()}) {
    std::string out;
    append_int(out, value);
    EXPECT_EQ(out, std::to_string(value));
  }
}

}  // namespace
}  // namespace zorva::json
