#pragma once
// The core window service: what a page may learn about its window and the
// screen (sizes, positions, monitors, state, theme) and the maximize toggle.
// Every command takes an optional `label` naming another window.

#include <memory>

#include "calls/command.h"
#include "shell/app.h"

namespace zorva::services {

calls::Service window_service(shell::App& app);

}  // namespace zorva::services
