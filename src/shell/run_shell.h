#pragma once
// The shell's run operation.

#include "common/error.h"
#include "shell/builder.h"
#include "shell/context.h"

namespace zorva::shell {

// Builds the application, creates the configured windows, calls the setup
// hook and runs the event loop on the calling (main) thread. When the loop
// ends (the last window closed) the process ends with status 0. Returns only
// with an error, when the application cannot be built or started.
Result<void> run(Builder builder, Context context);

}  // namespace zorva::shell
