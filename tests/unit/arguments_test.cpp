#include "calls/arguments.h"
#include "calls/value_description.h"
#include "calls/payload.h"

#include <gtest/gtest.h>

namespace zorva::calls {
namespace {

TEST(DescribeNumber, FollowsIntegerAndFloatRules) {
  struct Case {
    std::string_view token, found;
  };
  const Case cases[] = {
      {"5", "integer `5`"},
      {"-3", "integer `-3`"},
      {"0", "integer `0`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"-9223372036854775808", "integer `-9223372036854775808`"},
      {"18446744073709551616", "floating point `18446744073709552000.0`"},  // past 64 bits
      {"-9223372036854775809", "floating point `-9223372036854776000.0`"},
      {"-0", "floating point `-0.0`"},
      {"1.0", "floating point `1.0`"},
      {"1.5", "floating point `1.5`"},
      {"1e2", "floating point `100.0`"},
      {"2.5E-3", "floating point `0.0025`"},
      // Beyond a double's range: the value as written, not inf or 0.
      {"1e400", "floating point `1e400`"},
      {"-2.50E+400", "floating point `-2.5e400`"},
      {"0.000123e-400", "floating point `1.23e-404`"},
      {"0e999", "floating point `0.0`"},
      {"7E00070000000000011181471", "floating point `7e1152921504606846976`"},  // saturates, no overflow
  };
  for (const Case& c : cases) EXPECT_EQ(describe_number(c.token), c.found) << c.token;
}

Payload json(std::string text) {
  text.reserve(text.size() + 64);
  return {Payload::Kind::json, std::move(text)};
}

TEST(Arguments, ByteListParsesLargeArraysExactly) {
  std::string text = R"({"content":[)";
  std::vector<std::uint8_t> expected;
  for (int i = 0; i < 100000; ++i) {
    expected.push_back(static_cast<std::uint8_t>(i * 7));
    text += (i ? "," : "") + std::to_string(expected.back());
  }
  text += " ] }";
  const Payload payload = json(text);
  Arguments args(payload, "write_file");
  auto bytes = args.bytes("content");
  ASSERT_TRUE(bytes) << bytes.error().text;
  EXPECT_EQ(*bytes, expected);
}

TEST(Arguments, ByteListAcceptsWhitespaceAndTheEmptyArray) {
  const Payload spaced = json("{\"content\" : [ 1 ,\n2\t, 255 ] }");
  Arguments a(spaced, "write_file");
  EXPECT_EQ(a.bytes("content").value(), (std::vector<std::uint8_t>{1, 2, 255}));
  const Payload empty = json(R"({"content":[]})");
  Arguments b(empty, "write_file");
  EXPECT_TRUE(b.bytes("content").value().empty());
}

// Checking the arguments takes a plain list as valid by scanning its text;
// every other list is judged by the general walk, so the two must agree on
// what is a byte list.
TEST(Arguments, ByteListsAreTheSameWhicheverWayTheyAreRead) {
  const std::vector<std::pair<std::string, std::optional<std::vector<std::uint8_t>>>> cases = {
      {"[0,10,255]", std::vector<std::uint8_t>{0, 10, 255}},
      {"[ 0 ]", std::vector<std::uint8_t>{0}},
      {"[\n9,\t99 ,199]", std::vector<std::uint8_t>{9, 99, 199}},
      {"[01]", std::nullopt},
      {"[256]", std::nullopt},
      {"[2555]", std::nullopt},
      {"[-1]", std::nullopt},
      {"[1.5]", std::nullopt},
      {"[1e2]", std::nullopt},
      {"[1,]", std::nullopt},
      {"[,1]", std::nullopt},
      {"[1 2]", std::nullopt},
      {"[1,\"2\"]", std::nullopt},
      {"[1,null]", std::nullopt},
      {"[1", std::nullopt},
  };
  for (const auto& [list, expected] : cases) {
    const Payload payload = json(R"({"content":)" + list + R"(,"path":"/after"})");
    Arguments args(payload, "write_file");
    auto bytes = args.bytes("content");
    if (expected) {
      ASSERT_TRUE(bytes) << list << ": " << bytes.error().text;
      EXPECT_EQ(*bytes, *expected) << list;
      EXPECT_EQ(args.text("path").value_or(""), "/after") << list;  // the rest still reads after a scanned list
    } else {
      EXPECT_FALSE(bytes) << list;
    }
  }
  // A value that is not a byte is still named in the error.
  const Payload big = json(R"({"content":[1,256]})");
  Arguments args(big, "write_file");
  EXPECT_NE(args.bytes("content").error().text.find("256"), std::string::npos);
}

// Large byte lists among an object's members leave the JSON before it is
// read; the arguments read exactly as before, and anything unusual is left
// for the reader to judge as it always did.
TEST(Arguments, LargeByteListsAreCarvedOutAndReadTheSame) {
  std::string list = "[";
  std::vector<std::uint8_t> expected;
  for (int i = 0; i < 40000; ++i) {
    expected.push_back(static_cast<std::uint8_t>(i * 13));
    list += (i ? "," : "") + std::to_string(expected.back());
  }
  list += "]";
  struct Case {
    std::string json;
    bool carved;
  };
  const std::vector<Case> cases = {
      {R"({"path":"/x","content":)" + list + R"(,"options":{"a":[1,"]"]}})", true},
      {"{ \"content\" : " + list + " , \"path\" : \"/x\" }", true},
      {R"({"note":"a\"],b\\","path":"/x","content":)" + list + "}", true},  // an escaped quote; a closing one after two backslashes
      {R"({"path":"/x","cont\u0065nt":)" + list + "}", false},                             // an escaped name
      {R"({"path":"/x","content":)" + list + R"(,"content":[1]})", false},                 // a repeated name
      {R"({"path":"/x","content":)" + list + "} trailing", false},                         // not one value
      {R"({"path":"/x","content":)" + list.substr(0, list.size() - 1) + ",256]}", false},  // not all bytes
  };
  for (const auto& [text, carved] : cases) {
    Payload plain = json(text);
    Payload cut = json(text);
    carve_byte_lists(cut);
    EXPECT_EQ(!cut.byte_members.empty(), carved) << text.substr(0, 40);
    Arguments before(plain, "write_file"), after(cut, "write_file");
    EXPECT_EQ(before.payload_error().has_value(), after.payload_error().has_value());
    if (before.payload_error()) continue;
    const auto old_bytes = before.bytes("content");
    const auto new_bytes = after.bytes("content");
    ASSERT_EQ(old_bytes.has_value(), new_bytes.has_value()) << text.substr(0, 40);
    if (old_bytes) {
      EXPECT_EQ(*new_bytes, expected);
    } else {
      EXPECT_EQ(new_bytes.error().text, old_bytes.error().text);
    }
    EXPECT_EQ(after.text("path").value_or(""), "/x");
    EXPECT_EQ(after.json_value("content").value_or(std::nullopt), before.json_value("content").value_or(std::nullopt));
    if (carved) {
      EXPECT_EQ(after.sent_size("content").value(), list.size()) << "weighed as the list it stands for";
    }
  }
}

// A byte view reads what bytes() reads, errors too; bytes that came raw
// after the JSON are read where they lie, never copied.
TEST(Arguments, ByteViewsReadAsByteListsAndLeaveRawBytesInPlace) {
  std::string list = "[";
  for (int i = 0; i < 5000; ++i) list += (i ? "," : "") + std::to_string(i % 256);
  list += "]";
  Payload carved = json(R"({"path":"/x","content":)" + list + "}");
  carve_byte_lists(carved);
  Payload raw = json(std::string(R"({"path":"/x","content":null})") + '\0' + std::string("\x00\x01\xff", 3));
  ASSERT_TRUE(attach_byte_members(raw, R"([["content",3]])"));
  struct Case {
    const char* name;
    Payload payload;
    bool in_place;
  };
  const Case cases[] = {
      {"a short list", json(R"({"content":[0,1,255]})"), false},
      {"a list in the JSON", json(R"({"content":)" + list + "}"), false},
      {"a carved list", carved, true},
      {"raw bytes after the JSON", raw, true},
      {"not bytes", json(R"({"content":[1,256]})"), false},
      {"missing", json(R"({"path":"/x"})"), false},
      {"a bytes payload", {Payload::Kind::raw_bytes, "abc"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Arguments by_copy(c.payload, "write_file"), by_view(c.payload, "write_file");
    const auto copied = by_copy.bytes("content");
    const auto viewed = by_view.byte_view("content");
    ASSERT_EQ(copied.has_value(), viewed.has_value());
    if (!copied) {
      EXPECT_EQ(viewed.error().text, copied.error().text);
      continue;
    }
    EXPECT_EQ(std::vector<std::uint8_t>(viewed->begin(), viewed->end()), *copied);
    const auto* data = reinterpret_cast<const std::uint8_t*>(c.payload.data.data());
    EXPECT_EQ(viewed->data() >= data && viewed->data() < data + c.payload.data.size(), c.in_place);
  }
}

// Nested members (options, lists) are parsed once from the payload and kept
// apart from it; a null one is none, yet still a value where JSON is passed on.
TEST(Arguments, NestedMembersAreReadWholeAndOutliveThePayload) {
  std::optional<JsonTree> kept;
  {
    const Payload payload =
        json(R"({"options":{"title":"a \"b\"","n":[1,2]},"none":null,"list":[3, {"x":[]}],"empty":{}})");
    Arguments args(payload, "open");
    kept = args.tree("options").value();
    ASSERT_TRUE(kept);
    EXPECT_FALSE(args.tree("none").value());
    EXPECT_EQ(args.json_value("none").value(), "null");
    EXPECT_FALSE(args.tree("missing").value());
    EXPECT_EQ(simdjson::minify(args.tree("list").value()->root), R"([3,{"x":[]}])");
    EXPECT_EQ(simdjson::minify(args.tree("empty").value()->root), "{}");
  }
  std::string_view title;
  ASSERT_FALSE(kept->root["title"].get(title));
  EXPECT_EQ(title, "a \"b\"");

  const Payload bytes{Payload::Kind::raw_bytes, "raw"};
  Arguments raw(bytes, "open");
  EXPECT_EQ(raw.tree("options").error().text,
            "invalid args `options` for command `open`: command open expected a value for key options but the IPC "
            "call used a bytes payload");
  EXPECT_EQ(raw.invalid("buttons", "`OkCustom` must be a string").text,
            "invalid args `buttons` for command `open`: `OkCustom` must be a string");
}

TEST(Arguments, MalformedJsonIsAnArgumentErrorNotACrash) {
  const std::string deep = "{\"path\":" + std::string(5000, '[') + std::string(5000, ']') + "}";
  // Deep enough to exhaust the stack of a walk that recursed without a limit.
  const std::string deeper = "{\"x\":" + std::string(1000000, '[') + std::string(1000000, ']') + "}";
  for (const std::string& text : {std::string("garbage"), std::string("{\"path\":"), std::string("{\"content\":[1,"),
                                  std::string("{\"content\":[01]}"), deep, deeper, std::string("\xFF")}) {
    const Payload payload = json(text);
    Arguments args(payload, "write_file");
    auto path = args.text("path");
    auto content = args.bytes("content");
    EXPECT_FALSE(path && content) << text;
  }
}

}  // namespace
}  // namespace zorva::calls

namespace zorva::calls {
namespace {

TEST(Arguments, OnlyOneWholeJsonValueIsAPayload) {
  for (const char* valid : {" 5 ", "\"text\"", "null", "true", "[1,{\"a\":[]}]", "{}", "-0.5e3"}) {
    const Payload payload = json(valid);
    EXPECT_FALSE(Arguments(payload, "x").payload_error()) << valid;
  }
  for (const char* invalid : {"5 x", "5,", "\"a\" \"b\"", "nul", "truex", "[1] 2", "{} {}", "", "01", "-", "1."}) {
    const Payload payload = json(invalid);
    EXPECT_TRUE(Arguments(payload, "x").payload_error()) << invalid;
  }
}

}  // namespace
}  // namespace zorva::calls
