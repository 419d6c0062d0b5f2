#pragma once
// The program's own commands: a fixed table from name to function. For a name
// in the table the dispatcher extracts the arguments in table order, runs the
// command on the calling (main) thread and answers; any other name is
// declined, and the shell answers "Command <name> not found".

#include <array>
#include <string_view>

#include "shell/app_handle.h"
#include "shell/call.h"

namespace zorva::bridge {

// Handles one call; false (nothing sent) when the name is not a command.
bool dispatch(shell::Call& call, const shell::AppHandle& app);

inline constexpr std::array<std::string_view, 8> kCommandNames = {
    "read_dir", "read_file", "write_file", "delete_path",
    "rename_path", "create_directory", "get_file_url", "watch_directory"};

}  // namespace zorva::bridge
