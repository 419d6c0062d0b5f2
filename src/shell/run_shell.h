#pragma once
// The shell's run operation.

#include "common/error.h"
#include "shell/builder.h"
#include "shell/context.h"

namespace zorva::shell {

// Builds the application, creates the configured windows, calls the setup
// hook and runs the event loop on the calling (main) thread. Returns the
// process's exit status when the loop ends (the last window closed) or when
// another instance of the app took over (0 both), or the error when the
// application cannot be built or started. The application it made stays
// alive: threads the run started may still use it until the process ends.
Result<int> run(Builder builder, Context context);

}  // namespace zorva::shell
