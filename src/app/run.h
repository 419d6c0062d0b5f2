#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "ipc/command.h"
#include "shell/context.h"

namespace zorva {

// Starts the application and hands the process to the shell's event loop.
// Every start-up failure ends the process with status 101 and one message on
// standard error.
void run();

// run() with another context builder and commands (and services) of its own
// beside the program's: the seam by which tests make context creation fail or
// a command throw, and by which benchmarks add their baselines. The product
// only ever calls run().
using ContextFactory = std::function<Result<shell::Context>()>;
void run_with(ContextFactory make_context, std::vector<ipc::Command> extra_commands = {},
              std::vector<ipc::Service> extra_services = {});

// The marker globals the setup hook sets in the `main` window, naming the
// shell `platform` (the product's is kShellIdentifier).
inline constexpr std::string_view kShellIdentifier = "zorva";
std::string desktop_marker_script(std::string_view platform);

}  // namespace zorva
