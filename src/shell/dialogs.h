#pragma once
// Native dialogs as the dialog service asks for them: a message with buttons,
// and the open/save file choosers. Each is shown modal to a window without
// blocking the main loop; `done` runs on the main thread when the user has
// closed it. Main thread only.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/label.h"

namespace zorva::shell {

enum class MessageKind { info, warning, error };

struct MessageDialog {
  std::string title;  // may be empty
  std::string message;
  MessageKind kind = MessageKind::info;
  // Left to right; the first is the default (Return).
  std::vector<Label> buttons;
  std::size_t cancel = 0;  // the button that Escape and the close button stand for
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

struct FileDialog {
  enum class Mode { open_files, open_folders, save };
  Mode mode = Mode::open_files;
  std::string title;  // may be empty
  std::vector<FileFilter> filters;
  bool multiple = false;
  // A folder to start in, or a file to preselect (save: folder and suggested name).
  std::optional<std::string> default_path;
  bool can_create_directories = true;
};

// Closes a dialog that is still on screen, which then answers as cancelled;
// does nothing once it has answered. Main thread only.
using CloseDialog = std::function<void()>;

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // `done` gets the index of the pressed button (MessageDialog::cancel when
  // closed another way).
  virtual CloseDialog show_message(std::string_view window, MessageDialog dialog,
                                   std::function<void(std::size_t)> done) = 0;
  // `done` gets the chosen paths, none when cancelled.
  virtual CloseDialog show_file(std::string_view window, FileDialog dialog,
                                std::function<void(std::optional<std::vector<std::string>>)> done) = 0;
};

}  // namespace zorva::shell
