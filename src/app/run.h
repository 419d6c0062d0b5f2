#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "calls/command.h"
#include "shell/builder.h"
#include "shell/context.h"
#include "app/assemble.h"

namespace zorva {

// Starts the application and hands the process to the shell's event loop;
// returns the exit status when the loop ends. Every start-up failure returns
// 101 after one message on standard error.
int run(int argc, char** argv);

// run() with another context builder, and a hook that adds commands or
// services of its own to the assembled application (it sees the builder's
// shared parts): the seam by which tests make context creation fail, a
// command throw or look into the file scope, and by which benchmarks add their
// baselines. The product only ever calls run().
using ContextFactory = std::function<Result<shell::Context>()>;
using BuilderHook = std::function<void(shell::Builder&)>;
int run_with(ContextFactory make_context, BuilderHook extend = nullptr);

// Ends the process with `status` once run() has returned, the one way out of
// a run: see run.cpp for why it skips the usual teardown.
[[noreturn]] void end_process(int status);

}  // namespace zorva
