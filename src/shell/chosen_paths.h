#pragma once
// Where the paths a user hands to the application go: chosen in an open or
// save dialog, or dropped onto a window. The file-system service's run-time
// scope implements it; dialogs and drops only add to it. Any thread.

#include <string_view>

namespace zorva::shell {

class ChosenPaths {
 public:
  virtual ~ChosenPaths() = default;
  virtual void allow_file(std::string_view path) = 0;
  // The folder and, with `recursive`, everything below it; else its direct entries.
  virtual void allow_folder(std::string_view path, bool recursive) = 0;
};

}  // namespace zorva::shell
