#pragma once
// The user's well-known folders from GLib (the XDG base directories and the
// user's named folders from user-dirs.dirs).

#include "shell/system_folders.h"

namespace zorva::shell::linux {

SystemFolders system_folders();

}  // namespace zorva::shell::linux
