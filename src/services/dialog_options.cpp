/*
 * Turns a page's JSON options into descriptions of dialogs, showing nothing itself. A reader that
 * can fail returns the error of the first malformed member, so the caller gets a complete value or
 * none. Open and save share one reader and differ in the mode and in the further members that open
 * takes. For messages, labels and answers are parallel lists: a button's position gives its
 * answer.
 */
#include "services/dialog_options.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <memory>

#include "common/try.h"
#include "services/json_options.h"

namespace zorva::services {
namespace {

using simdjson::dom::element, simdjson::dom::element_type;

// Changes A to Z alone, whatever the locale; the bytes of other UTF-8 characters pass through.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

// What open and save share.
Result<shell::FileDialog> common_options(const JsonOptions& options, shell::FileDialog::Mode mode) {
  shell::FileDialog dialog{.mode = mode};
  ZORVA_TRY(const auto title, options.text("title"));
  ZORVA_TRY(dialog.filters, options.filters());
  ZORVA_TRY(dialog.default_path, options.text("defaultPath"));
  ZORVA_TRY(dialog.can_create_directories, options.flag("canCreateDirectories", true));
  // An absent title becomes an empty one rather than an error.
  dialog.title = title.value_or("");
  return dialog;
}

}  // namespace

shell::Label button_label(std::string_view written) {
  // Only a leading "_" marks: "Save_as" keeps its underscore as plain text.
  if (written.starts_with('_')) return shell::marked_label(written);
  return {std::string(written), std::nullopt};
}

shell::MessageKind parse_kind(const std::optional<std::string>& kind) {
  // An absent or unknown kind is no error and ends as information.
  const std::string lower = ascii_lower(kind.value_or(""));
  if (lower == "warning") return shell::MessageKind::warning;
  if (lower == "error") return shell::MessageKind::error;
  return shell::MessageKind::info;
}

Result<MessageButtons> parse_buttons(const std::optional<calls::JsonTree>& buttons,
                                     const std::optional<std::string>& ok_label) {
  const shell::Label ok = ok_label ? button_label(*ok_label) : shell::standard_label("_OK");
  const shell::Label cancel = shell::standard_label("_Cancel"), yes = shell::standard_label("_Yes"),
                     no = shell::standard_label("_No");
  // The last number is the position of the cancel button: in "YesNo" it is 1, so Escape answers
  // "No"; a lone "Ok" is its own cancel.
  const auto plain = [&](std::string_view form) -> std::optional<MessageButtons> {
    if (form == "Ok") return MessageButtons{{ok}, {"Ok"}, 0};
    if (form == "OkCancel") return MessageButtons{{ok, cancel}, {"Ok", "Cancel"}, 1};
    if (form == "YesNo") return MessageButtons{{yes, no}, {"Yes", "No"}, 1};
    if (form == "YesNoCancel") return MessageButtons{{yes, no, cancel}, {"Yes", "No", "Cancel"}, 2};
    return std::nullopt;
  };
  if (!buttons) return *plain("Ok");
  const auto unknown = [] {
    return fail(
        "expected \"Ok\", \"OkCancel\", \"YesNo\", \"YesNoCancel\", {\"OkCustom\": text}, "
        "{\"OkCancelCustom\": [text, text]} or {\"YesNoCancelCustom\": [text, text, text]}");
  };
  const element root = buttons->root;
  std::string_view form;
  // get() returns an error code, zero on success, so this branch is taken when the value is a
  // string.
  if (!root.get_string().get(form)) {
    if (auto buttons = plain(form)) return *buttons;
    return unknown();
  }
  simdjson::dom::object object;
  // Exactly one member is required, which also ensures that begin() below has something to point
  // at.
  if (root.get_object().get(object) || object.size() != 1) return unknown();
  const auto [name, value] = *object.begin();
  // Custom labels are shown as written and answered as written.
  const auto custom = [](std::vector<std::string> written, std::size_t cancel) {
    // The answers keep the page's text, mark included: "_Keep" is answered as "_Keep", though its
    // label goes through button_label().
    MessageButtons buttons{{}, written, cancel};
    for (const std::string& label : written) buttons.labels.push_back(button_label(label));
    return buttons;
  };
  if (name == "OkCustom") {
    auto label = text_of(value, "buttons.OkCustom");
    if (!label) return std::unexpected(label.error());
    return custom({*label}, 0);
  }
  // Zero stands for an unknown name. Otherwise the last label is the cancel button: three labels
  // give position 2.
  const std::size_t count = name == "OkCancelCustom" ? 2 : name == "YesNoCancelCustom" ? 3 : 0;
  if (!count) return unknown();
  auto labels = texts_of(value, "buttons." + std::string(name), count);
  if (!labels) return std::unexpected(labels.error());
  return custom(std::move(*labels), count - 1);
}

Result<OpenRequest> parse_open_options(const JsonOptions& options) {
  // Read first because it decides the mode the shared reader is given.
  ZORVA_TRY(const bool directory, options.flag("directory", false));
  ZORVA_TRY(shell::FileDialog dialog, common_options(options, directory ? shell::FileDialog::Mode::open_folders
                                                                        : shell::FileDialog::Mode::open_files));
  ZORVA_TRY(dialog.multiple, options.flag("multiple", false));
  ZORVA_TRY(const bool recursive, options.flag("recursive", false));
  // Accepted for pages written for other desktops; GTK's chooser has no such modes.
  ZORVA_TRY_VOID(options.one_of("pickerMode", {"document", "media", "image", "video"}));
  // The value is checked and then dropped, so a wrong one still fails the request.
  ZORVA_TRY_VOID(options.one_of("fileAccessMode", {"copy", "scoped"}));
  return OpenRequest{std::move(dialog), recursive};
}

Result<shell::FileDialog> parse_save_options(const JsonOptions& options) {
  // Members that only open knows, such as `multiple`, are not read here.
  return common_options(options, shell::FileDialog::Mode::save);
}

}  // namespace zorva::services
