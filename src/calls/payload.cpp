#include "calls/payload.h"

#include <simdjson.h>

#include <algorithm>
#include <cstring>

#include "common/huge_pages.h"
#include "calls/byte_list_scan.h"

namespace zorva::calls {

Result<void> attach_byte_members(Payload& payload, std::string_view descriptor) {
  const auto malformed = [] { return fail("malformed call: byte members do not match the payload"); };
  simdjson::dom::parser parser;
  simdjson::dom::array list;
  if (parser.parse(simdjson::padded_string(descriptor)).get(list)) return malformed();
  const std::size_t separator = payload.data.find('\0');
  if (separator == std::string::npos) return malformed();
  std::vector<Payload::ByteMember> members;
  std::size_t offset = separator + 1;
  for (simdjson::dom::element item : list) {
    simdjson::dom::array pair;
    std::string_view key;
    std::uint64_t size = 0;
    if (item.get(pair) || pair.size() != 2 || pair.at(0).get(key) || pair.at(1).get(size)) return malformed();
    if (size > payload.data.size() - offset) return malformed();
    members.push_back({std::string(key), offset, static_cast<std::size_t>(size)});
    offset += static_cast<std::size_t>(size);
  }
  if (offset != payload.data.size()) return malformed();
  // Each member stands for one key of the JSON, which holds null in its
  // place: a key named twice, or a value the bytes would silently replace,
  // is no call the transport makes.
  simdjson::dom::parser json_parser;
  simdjson::dom::object object;
  if (!members.empty() && json_parser.parse(payload.data.data(), separator, true).get(object)) return malformed();
  for (std::size_t i = 0; i < members.size(); ++i) {
    const auto& key = members[i].key;
    for (std::size_t j = 0; j < i; ++j)
      if (members[j].key == key) return malformed();
    simdjson::dom::element value;
    if (object.at_key(key).get(value) || !value.is_null()) return malformed();
  }
  payload.json_size = separator;
  payload.byte_members = std::move(members);
  return {};
}

namespace {

constexpr std::size_t kCarveFrom = 64 * 1024;     // payloads at least this long
constexpr std::size_t kCarveListFrom = 4 * 1024;  // lists at least this long

bool space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

const char* skip_space(const char* at, const char* end) {
  while (at < end && space(*at)) ++at;
  return at;
}

// Past the JSON string at `at` ('"'); null when it does not end. A quote
// ends the string unless an odd run of backslashes stands before it; memchr
// finds the quotes, so a megabyte of text is crossed in microseconds.
const char* skip_string(const char* at, const char* end) {
  const char* const first = at + 1;
  for (const char* from = first; from < end;) {
    const auto* quote = static_cast<const char*>(std::memchr(from, '"', static_cast<std::size_t>(end - from)));
    if (!quote) return nullptr;
    const char* run = quote;
    while (run > first && run[-1] == '\\') --run;
    if ((quote - run) % 2 == 0) return quote + 1;
    from = quote + 1;
  }
  return nullptr;
}

// Past the JSON value at `at`, as far as brackets and strings tell (the
// reader checks the rest); null when it does not end.
const char* skip_value(const char* at, const char* end) {
  if (at >= end) return nullptr;
  if (*at == '"') return skip_string(at, end);
  if (*at != '[' && *at != '{') {
    while (at < end && !space(*at) && *at != ',' && *at != '}' && *at != ']') ++at;
    return at;
  }
  int depth = 0;
  while (at < end) {
    if (*at == '"') {
      if (!(at = skip_string(at, end))) return nullptr;
      continue;
    }
    if (*at == '[' || *at == '{') ++depth;
    if ((*at == ']' || *at == '}') && --depth == 0) return at + 1;
    ++at;
  }
  return nullptr;
}

struct Carved {
  std::string key;
  const char* begin;
  const char* end;  // the list's text
  std::vector<std::uint8_t> bytes;
};

}  // namespace

void carve_byte_lists(Payload& payload) {
  if (payload.kind != Payload::Kind::json || !payload.byte_members.empty() || payload.data.size() < kCarveFrom) return;
  const char* at = payload.data.data();
  const char* const end = at + payload.data.size();
  at = skip_space(at, end);
  if (at >= end || *at++ != '{') return;
  std::vector<Carved> carved;
  std::vector<std::string_view> keys;
  at = skip_space(at, end);
  if (at < end && *at == '}') return;
  while (true) {
    at = skip_space(at, end);
    if (at >= end || *at != '"') return;
    const char* key_end = skip_string(at, end);
    if (!key_end) return;
    const std::string_view key(at + 1, static_cast<std::size_t>(key_end - at - 2));
    if (key.find('\\') != std::string_view::npos || std::ranges::find(keys, key) != keys.end()) return;
    keys.push_back(key);
    at = skip_space(key_end, end);
    if (at >= end || *at++ != ':') return;
    at = skip_space(at, end);
    const char* value_end = skip_value(at, end);
    if (!value_end) return;
    if (*at == '[' && value_end - at >= static_cast<std::ptrdiff_t>(kCarveListFrom)) {
      Carved list{std::string(key), at, nullptr, {}};
      // A byte takes at least two characters ("0,"): room enough, trimmed after.
      list.bytes.resize(static_cast<std::size_t>(value_end - at) / 2 + 1);
      prefer_huge_pages(list.bytes.data(), list.bytes.size());
      std::uint8_t* out = list.bytes.data();
      if ((list.end = scan_byte_list(at, end, [&](std::uint8_t byte) { *out++ = byte; }))) {
        list.bytes.resize(static_cast<std::size_t>(out - list.bytes.data()));
        carved.push_back(std::move(list));
      }
    }
    at = skip_space(value_end, end);
    if (at >= end) return;
    if (*at == '}') break;
    if (*at++ != ',') return;
  }
  if (skip_space(at + 1, end) != end || carved.empty()) return;

  // The JSON with null in each list's place, a NUL, then the lists' bytes.
  std::string data;
  std::size_t bytes = 0;
  for (const Carved& list : carved) bytes += list.bytes.size();
  data.reserve(payload.data.size() + bytes + 64);
  const char* copied = payload.data.data();
  for (const Carved& list : carved) {
    data.append(copied, list.begin);
    data += "null";
    copied = list.end;
  }
  data.append(copied, end);
  std::vector<Payload::ByteMember> members;
  const std::size_t json_size = data.size();
  data += '\0';
  for (const Carved& list : carved) {
    members.push_back({list.key, data.size(), list.bytes.size()});
    data.append(reinterpret_cast<const char*>(list.bytes.data()), list.bytes.size());
  }
  payload.data = std::move(data);
  payload.data.reserve(payload.data.size() + 64);  // the JSON reader's padding
  payload.json_size = json_size;
  payload.byte_members = std::move(members);
}

}  // namespace zorva::calls
