#pragma once
// The paths a user has handed to the application: chosen in an open or save
// dialog, or dropped onto a window. The run-time file scope implements it;
// dialogs and drops add to it, the file-system service checks against it.
// Any thread.

#include <string>
#include <string_view>

#include "common/error.h"

namespace zorva::shell {

class ChosenPaths {
 public:
  virtual ~ChosenPaths() = default;
  virtual void allow_file(std::string_view path) = 0;
  // The folder and, with `recursive`, everything below it; else its direct entries.
  virtual void allow_folder(std::string_view path, bool recursive) = 0;
  // The path prepared for use (links resolved) when admitted, else the
  // failure "forbidden path: <path>".
  virtual Result<std::string> check(std::string_view path) const = 0;
};

}  // namespace zorva::shell
