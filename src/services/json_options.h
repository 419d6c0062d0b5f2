#pragma once
// A service's `options` argument, read member by member: every member is
// optional, a wrong type fails with a text naming the member and what it
// must be, and unknown members are ignored.

#include <simdjson.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "calls/command.h"
#include "shell/dialogs.h"

namespace zorva::services {

using simdjson::dom::element, simdjson::dom::element_type;

std::unexpected<Error> malformed(std::string_view member, std::string_view wanted);

// A boolean argument of a call; anything else is refused rather than guessed at.
inline Result<bool> flag_argument(calls::Request& request, std::string_view key) {
  auto value = request.args.json_value(key);
  if (!value) return std::unexpected(value.error());
  if (*value == "true" || *value == "false") return **value == "true";
  return malformed(key, "a boolean");
}
Result<std::string> text_of(element value, std::string_view member);
// A list of strings (of exactly `count`, when given).
Result<std::vector<std::string>> texts_of(element value, std::string_view member, std::size_t count = 0);

// The options object: members read by name, each optional; unknown ones are ignored.
class JsonOptions {
 public:
  // The call's object argument `key` as the command reads it; missing or
  // null: every member at its default.
  static Result<JsonOptions> read(calls::Request& request, std::string_view key = "options") {
    auto tree = request.args.tree(key);
    if (!tree) return std::unexpected(tree.error());
    auto options = of(std::move(*tree), key);
    if (!options) return std::unexpected(request.args.invalid(key, options.error().text));
    return options;
  }
  // The options in JSON text (from a header rather than the payload).
  static Result<JsonOptions> parse(const std::optional<std::string>& json) {
    if (!json) return JsonOptions();
    calls::JsonTree tree{std::make_shared<simdjson::dom::parser>(), {}};
    if (tree.parser->parse(simdjson::padded_string(*json)).get(tree.root)) return fail("`options` must be an object");
    return of(tree.root.is_null() ? std::nullopt : std::optional(std::move(tree)), "options");
  }
  static Result<JsonOptions> of(std::optional<calls::JsonTree> tree, std::string_view key) {
    JsonOptions options;
    if (!tree) return options;
    if (tree->root.type() != element_type::OBJECT) return fail("`" + std::string(key) + "` must be an object");
    options.tree_ = std::move(*tree);
    options.present_ = true;
    return options;
  }

  std::optional<element> member(std::string_view name) const {
    element value;
    if (!present_ || tree_.root.at_key(name).get(value) || value.is_null()) return std::nullopt;
    return value;
  }
  Result<std::optional<std::string>> text(std::string_view name) const {
    const auto value = member(name);
    if (!value) return std::optional<std::string>();
    auto text = text_of(*value, name);
    if (!text) return std::unexpected(text.error());
    return std::optional(std::move(*text));
  }
  Result<bool> flag(std::string_view name, bool fallback) const {
    const auto value = member(name);
    if (!value) return fallback;
    bool flag = false;
    if (value->get_bool().get(flag)) return malformed(name, "a boolean");
    return flag;
  }
  // One of `allowed`, when present.
  Result<void> one_of(std::string_view name, std::initializer_list<std::string_view> allowed) const {
    auto text = this->text(name);
    if (!text) return std::unexpected(text.error());
    if (*text && std::ranges::find(allowed, **text) == allowed.end()) {
      std::string list;
      for (const std::string_view choice : allowed) list += (list.empty() ? "\"" : ", \"") + std::string(choice) + "\"";
      return malformed(name, "one of " + list);
    }
    return {};
  }
  // An integer member, when present.
  Result<std::optional<std::int64_t>> integer(std::string_view name) const {
    const auto value = member(name);
    if (!value) return std::optional<std::int64_t>();
    std::int64_t number = 0;
    if (value->get_int64().get(number)) return malformed(name, "an integer");
    return std::optional(number);
  }
  // A list of file filters ({name, extensions}) in `filters`.
  Result<std::vector<shell::FileFilter>> filters() const {
    std::vector<shell::FileFilter> out;
    const auto value = member("filters");
    if (!value) return out;
    simdjson::dom::array array;
    if (value->get_array().get(array)) return malformed("filters", "a list of {name, extensions}");
    for (element item : array) {
      element name, extensions;
      if (item.type() != element_type::OBJECT || item.at_key("name").get(name) ||
          item.at_key("extensions").get(extensions))
        return malformed("filters", "a list of {name, extensions}");
      auto label = text_of(name, "filters[].name");
      if (!label) return std::unexpected(label.error());
      auto suffixes = texts_of(extensions, "filters[].extensions");
      if (!suffixes) return std::unexpected(suffixes.error());
      out.push_back({std::move(*label), std::move(*suffixes)});
    }
    return out;
  }

 private:
  calls::JsonTree tree_;
  bool present_ = false;
};

}  // namespace zorva::services
