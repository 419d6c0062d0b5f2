#pragma once
// The shell's core services, as every window gets them.

#include <vector>

#include "ipc/command.h"
#include "shell/builder.h"

namespace zorva::services {

// The core services over the builder's shared parts (event hub, app link), which
// must outlive them.
std::vector<ipc::Service> core_services(shell::Builder& builder);

}  // namespace zorva::services
