#pragma once
// The core webview service: the web views, their place and size inside their
// windows, and the developer tools toggle. Commands take an optional `label`
// naming another web view.

#include <memory>

#include "calls/command.h"
#include "shell/app.h"

namespace zorva::services {

calls::Service webview_service(shell::App& app);

}  // namespace zorva::services
