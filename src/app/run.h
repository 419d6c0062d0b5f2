#pragma once
#include <functional>

#include "common/error.h"
#include "shell/context.h"

namespace zorva {

// Starts the application and hands the process to the shell's event loop.
// Every start-up failure ends the process with status 101 and one message on
// standard error.
void run();

// run() with another context builder; the seam by which tests make context
// creation fail. The product only ever calls run().
using ContextFactory = std::function<Result<shell::Context>()>;
void run_with(ContextFactory make_context);

// The marker globals the setup hook sets in the `main` window.
inline constexpr std::string_view kShellIdentifier = "zorva";
std::string desktop_marker_script();

}  // namespace zorva
