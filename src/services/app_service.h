#pragma once
// The core app service: the application's identity from its configuration,
// the shell's version, how the binary was installed, and listeners for the
// app's own events (today "theme-changed", the system's light/dark switch).

#include <memory>

#include "ipc/command.h"
#include "shell/app.h"
#include "shell/event_hub.h"

namespace zorva::services {

ipc::Service app_service(const shell::App& app, shell::EventHub& hub);

}  // namespace zorva::services
