#pragma once
// The program's own commands: a fixed table from name to function. For a name
// in the table the dispatcher extracts the arguments in table order, runs the
// command on the calling (main) thread and answers; any other name is
// declined, and the shell answers "Command <name> not found".

#include "shell/app_handle.h"
#include "shell/call.h"

namespace zorva::bridge {

// Handles one call; false (nothing sent) when the name is not a command.
bool dispatch(shell::Call& call, const shell::AppHandle& app);

}  // namespace zorva::bridge
