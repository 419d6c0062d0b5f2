#pragma once
// The user's well-known folders from GLib (the XDG base directories and the
// user's named folders from user-dirs.dirs).

#include <string>
#include <string_view>

#include "shell/system_folders.h"

namespace zorva::shell::linux {

SystemFolders system_folders();

// The file `name` in the app's own state folder (made, private, when
// missing); empty when there is no such folder.
std::string app_state_file(const std::string& identifier, std::string_view name);

}  // namespace zorva::shell::linux
