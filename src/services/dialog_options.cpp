#include "services/dialog_options.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <memory>

#include "common/try.h"

namespace zorva::services {
namespace {

using simdjson::dom::element, simdjson::dom::element_type;

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

std::unexpected<Error> malformed(std::string_view member, std::string_view wanted) {
  return fail("`" + std::string(member) + "` must be " + std::string(wanted));
}

Result<std::string> text_of(element value, std::string_view member) {
  std::string_view text;
  if (value.get_string().get(text)) return malformed(member, "a string");
  return std::string(text);
}

Result<std::vector<std::string>> texts_of(element value, std::string_view member, std::size_t count = 0) {
  simdjson::dom::array array;
  const std::string wanted = count ? "a list of " + std::to_string(count) + " strings" : "a list of strings";
  if (value.get_array().get(array)) return malformed(member, wanted);
  std::vector<std::string> out;
  for (element item : array) {
    std::string_view text;
    if (item.get_string().get(text)) return malformed(member, wanted);
    out.emplace_back(text);
  }
  if (count && out.size() != count) return malformed(member, wanted);
  return out;
}

// The options object: members read by name, each optional; unknown ones are ignored.
class Options {
 public:
  static Result<Options> parse(const std::optional<std::string>& json) {
    Options options;
    if (!json || *json == "null") return options;
    options.json_ = simdjson::padded_string(*json);
    if (options.parser_->parse(options.json_).get(options.root_) || options.root_.type() != element_type::OBJECT)
      return fail("`options` must be an object");
    options.present_ = true;
    return options;
  }
  std::optional<element> member(std::string_view name) const {
    element value;
    if (!present_ || root_.at_key(name).get(value) || value.is_null()) return std::nullopt;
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
  std::shared_ptr<simdjson::dom::parser> parser_ = std::make_shared<simdjson::dom::parser>();
  simdjson::padded_string json_;
  element root_;
  bool present_ = false;
};

// What open and save share.
Result<shell::FileDialog> common_options(const Options& options, shell::FileDialog::Mode mode) {
  shell::FileDialog dialog{.mode = mode};
  ZORVA_TRY(const auto title, options.text("title"));
  ZORVA_TRY(dialog.filters, options.filters());
  ZORVA_TRY(dialog.default_path, options.text("defaultPath"));
  ZORVA_TRY(dialog.can_create_directories, options.flag("canCreateDirectories", true));
  dialog.title = title.value_or("");
  return dialog;
}

}  // namespace

shell::MessageKind parse_kind(const std::optional<std::string>& kind) {
  const std::string lower = ascii_lower(kind.value_or(""));
  if (lower == "warning") return shell::MessageKind::warning;
  if (lower == "error") return shell::MessageKind::error;
  return shell::MessageKind::info;
}

Result<MessageButtons> parse_buttons(const std::optional<std::string>& json, const std::optional<std::string>& ok_label) {
  const std::string ok = ok_label.value_or("_OK");
  const auto plain = [&](std::string_view form) -> std::optional<MessageButtons> {
    if (form == "Ok") return MessageButtons{{ok}, {"Ok"}, 0};
    if (form == "OkCancel") return MessageButtons{{ok, "_Cancel"}, {"Ok", "Cancel"}, 1};
    if (form == "YesNo") return MessageButtons{{"_Yes", "_No"}, {"Yes", "No"}, 1};
    if (form == "YesNoCancel") return MessageButtons{{"_Yes", "_No", "_Cancel"}, {"Yes", "No", "Cancel"}, 2};
    return std::nullopt;
  };
  if (!json || *json == "null") return *plain("Ok");
  const auto unknown = [] {
    return fail("expected \"Ok\", \"OkCancel\", \"YesNo\", \"YesNoCancel\", {\"OkCustom\": text}, "
                "{\"OkCancelCustom\": [text, text]} or {\"YesNoCancelCustom\": [text, text, text]}");
  };
  simdjson::dom::parser parser;
  element root;
  if (parser.parse(simdjson::padded_string(*json)).get(root)) return unknown();
  std::string_view form;
  if (!root.get_string().get(form)) {
    if (auto buttons = plain(form)) return *buttons;
    return unknown();
  }
  simdjson::dom::object object;
  if (root.get_object().get(object) || object.size() != 1) return unknown();
  const auto [name, value] = *object.begin();
  // Custom labels are shown as written and answered as written.
  const auto custom = [](std::vector<std::string> labels, std::size_t cancel) {
    return MessageButtons{labels, labels, cancel};
  };
  if (name == "OkCustom") {
    auto label = text_of(value, "buttons.OkCustom");
    if (!label) return std::unexpected(label.error());
    return custom({*label}, 0);
  }
  const std::size_t count = name == "OkCancelCustom" ? 2 : name == "YesNoCancelCustom" ? 3 : 0;
  if (!count) return unknown();
  auto labels = texts_of(value, "buttons." + std::string(name), count);
  if (!labels) return std::unexpected(labels.error());
  return custom(std::move(*labels), count - 1);
}

Result<OpenRequest> parse_open_options(const std::optional<std::string>& json) {
  ZORVA_TRY(const Options options, Options::parse(json));
  ZORVA_TRY(const bool directory, options.flag("directory", false));
  ZORVA_TRY(shell::FileDialog dialog, common_options(options, directory ? shell::FileDialog::Mode::open_folders
                                                                         : shell::FileDialog::Mode::open_files));
  ZORVA_TRY(dialog.multiple, options.flag("multiple", false));
  ZORVA_TRY(const bool recursive, options.flag("recursive", false));
  // Accepted for pages written for other desktops; GTK's chooser has no such modes.
  ZORVA_TRY_VOID(options.one_of("pickerMode", {"document", "media", "image", "video"}));
  ZORVA_TRY_VOID(options.one_of("fileAccessMode", {"copy", "scoped"}));
  return OpenRequest{std::move(dialog), recursive};
}

Result<shell::FileDialog> parse_save_options(const std::optional<std::string>& json) {
  ZORVA_TRY(const Options options, Options::parse(json));
  return common_options(options, shell::FileDialog::Mode::save);
}

}  // namespace zorva::services
