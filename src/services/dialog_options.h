#pragma once
// The dialog service's arguments in their page forms, read into the dialogs
// the shell shows. Malformed options fail with a text naming the member and
// what it must be; nothing is shown then.

#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "calls/arguments.h"
#include "services/json_options.h"
#include "shell/dialogs.h"

namespace zorva::services {

// The buttons of a message dialog and the answer each gives the page.
struct MessageButtons {
  std::vector<shell::Label> labels;  // as shown
  std::vector<std::string> answers;  // "Ok", "Cancel", "Yes", "No", or a custom label
  std::size_t cancel = 0;            // Escape and the close button
};

// `buttons` (none when absent): "Ok", "OkCancel", "YesNo",
// "YesNoCancel", {"OkCustom": a}, {"OkCancelCustom": [a, b]} or
// {"YesNoCancelCustom": [a, b, c]}. `ok_label` relabels the OK button of the
// two plain OK forms; its answer stays "Ok". A label the page writes is shown
// as written, unless it starts with "_": then it is a marked label ("_Keep").
Result<MessageButtons> parse_buttons(const std::optional<calls::JsonTree>& buttons,
                                     const std::optional<std::string>& ok_label);

// A button label the page wrote.
shell::Label button_label(std::string_view written);

// "warning", "error" (any case), else information.
shell::MessageKind parse_kind(const std::optional<std::string>& kind);

struct OpenRequest {
  shell::FileDialog dialog;
  bool recursive = false;  // a chosen folder admits everything below it
};

// `options` of "open" and "save".
Result<OpenRequest> parse_open_options(const JsonOptions& options);
Result<shell::FileDialog> parse_save_options(const JsonOptions& options);

}  // namespace zorva::services
