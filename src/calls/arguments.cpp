#include "calls/arguments.h"

#include <simdjson.h>

#include <charconv>

#include "common/huge_pages.h"
#include "common/try.h"
#include "calls/json_validation.h"
#include "calls/json_writer.h"
#include "calls/value_description.h"

namespace zorva::calls {
namespace ondemand = simdjson::ondemand;

struct Arguments::Member {
  ondemand::value value;
  ondemand::json_type type;
};

namespace {

// A member that must be a JSON array, as one; else the detail of the error.
std::expected<ondemand::array, std::string> as_sequence(ondemand::value& value, ondemand::json_type type) {
  if (type != ondemand::json_type::array)
    return std::unexpected("invalid type: " + describe(value, type) + ", expected a sequence");
  ondemand::array array;
  if (auto e = value.get_array().get(array)) return std::unexpected(invalid_json(e));
  return array;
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

Error Arguments::invalid(std::string_view key, std::string_view detail) const {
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

std::expected<Arguments::Member, std::string> Arguments::number_member(std::string_view key, std::string_view wanted) {
  auto member = scalar_member(key, wanted);
  if (!member) return member;
  auto& [value, type] = *member;
  if (type != ondemand::json_type::number)
    return std::unexpected("invalid type: " + describe(value, type) + ", expected " + std::string(wanted));
  if (auto e = validate_number(value)) return std::unexpected(invalid_json(e));
  return member;
}

Result<std::string> Arguments::text(std::string_view key, std::string_view wanted) {
  const auto error = [&](std::string_view detail) { return std::unexpected(invalid(key, detail)); };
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

Result<std::span<const std::uint8_t>> Arguments::byte_view(std::string_view key) {
  if (const auto* member = payload_.byte_member(key); member && !bytes_payload_detail(key))
    return std::span(reinterpret_cast<const std::uint8_t*>(payload_.data.data() + member->offset), member->size);
  ZORVA_TRY(std::vector<std::uint8_t> parsed, bytes(key));
  return std::span<const std::uint8_t>(parsed_bytes_.emplace_back(std::move(parsed)));
}

Result<std::vector<std::uint8_t>> Arguments::bytes(std::string_view key) {
  const auto error = [&](std::string_view detail) { return std::unexpected(invalid(key, detail)); };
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

}  // namespace zorva::calls

namespace zorva::calls {

Result<std::int64_t> Arguments::integer(std::string_view key) {
  const auto error = [&](std::string_view detail) { return std::unexpected(invalid(key, detail)); };
  auto member = number_member(key, kWantedInteger);
  if (!member) return error(member.error());
  const std::string_view token = trim_token(member->value.raw_json_token());
  std::int64_t number = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), number);
  if (ec == std::errc{} && end == token.data() + token.size() && token != "-0") return number;
  const std::string found = describe_number(token);
  return error((found.starts_with("integer") ? "invalid value: " : "invalid type: ") + found + ", expected " +
               std::string(kWantedInteger));
}

std::expected<std::optional<std::string_view>, std::string> Arguments::raw_member(std::string_view key) {
  if (auto detail = bytes_payload_detail(key)) return std::unexpected(*detail);
  if (const auto* member = payload_.byte_member(key)) {
    written_out_.clear();
    json::append_byte_array(
        written_out_, {reinterpret_cast<const std::uint8_t*>(payload_.data.data() + member->offset), member->size});
    written_out_.reserve(written_out_.size() + simdjson::SIMDJSON_PADDING);
    return std::string_view(written_out_);
  }
  bool absent = false;
  auto member = reader_->find(key, command_, &absent);
  if (!member) {
    if (absent) return std::nullopt;
    return std::unexpected(member.error());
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
  if (e) return std::unexpected(invalid_json(e));
  return raw;
}

Result<std::optional<JsonTree>> Arguments::parsed(std::string_view key) {
  auto raw = raw_member(key);
  if (!raw) return std::unexpected(invalid(key, raw.error()));
  if (!*raw) return std::nullopt;
  // The on-demand reader skips what it is not asked for: the full parser
  // reads the member in full, so only well-formed JSON goes on. The payload
  // (or the written-out list) keeps the padding it needs past the member.
  JsonTree tree{std::make_shared<simdjson::dom::parser>(), {}};
  if (auto failure = tree.parser->parse((*raw)->data(), (*raw)->size(), false).get(tree.root))
    return std::unexpected(invalid(key, invalid_json(failure)));
  return tree;
}

Result<std::optional<std::string>> Arguments::json_value(std::string_view key) {
  ZORVA_TRY(const auto tree, parsed(key));
  if (!tree) return std::nullopt;
  // Written anew, never the caller's text as it came.
  return simdjson::minify(tree->root);
}

Result<std::optional<std::size_t>> Arguments::sent_size(std::string_view key) {
  // A carved byte list is weighed as the list it stands for, without writing it out.
  if (const auto* member = payload_.byte_member(key))
    return json::byte_array_size(
        {reinterpret_cast<const std::uint8_t*>(payload_.data.data() + member->offset), member->size});
  auto raw = raw_member(key);
  if (!raw) return std::unexpected(invalid(key, raw.error()));
  if (!*raw) return std::nullopt;
  return (*raw)->size();
}

Result<std::optional<JsonTree>> Arguments::tree(std::string_view key) {
  ZORVA_TRY(auto tree, parsed(key));
  if (tree && tree->root.is_null()) return std::nullopt;
  return tree;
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
  const auto error = [&](std::string_view detail) { return std::unexpected(invalid(key, detail)); };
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
  const auto error = [&](std::string_view detail) { return std::unexpected(invalid(key, detail)); };
  auto member = number_member(key, kWantedNumber);
  if (!member) return error(member.error());
  double number = 0;
  if (auto e = member->value.get_double().get(number)) return error(invalid_json(e));
  return number;
}

}  // namespace zorva::calls
