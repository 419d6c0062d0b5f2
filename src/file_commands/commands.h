#pragma once
// The program's own commands, addressed by bare names: read_dir, read_file,
// write_file, delete_path, rename_path, create_directory, get_file_url and
// watch_directory. Each reads its arguments in the order listed and stops at
// the first that cannot be read; each runs on its page document's file worker
// (shell/file_workers.h), never on the main thread.

#include <vector>

#include "calls/command.h"

namespace zorva::file_commands {

std::vector<calls::Command> own_commands();

}  // namespace zorva::file_commands
