#pragma once
// The core app service: the application's identity from its configuration,
// the shell's version, how the binary was installed, what launches asked
// the app to open (taken by the page), and listeners for the app's own events
// ("theme-changed", the system's light/dark switch; "launch-requested", a
// later launch's files and URLs waiting).

#include <memory>

#include "calls/command.h"
#include "shell/app.h"
#include "shell/core/event_hub.h"
#include "shell/launch_requests.h"

namespace zorva::services {

calls::Service app_service(const shell::App& app, shell::core::EventHub& hub,
                           std::shared_ptr<shell::LaunchRequests> launches);

}  // namespace zorva::services
