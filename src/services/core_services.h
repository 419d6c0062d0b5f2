#pragma once
// The shell's core services, as every window gets them.

#include "shell/builder.h"

namespace zorva::services {

// Adds the core services to `builder`; they share its event hub.
void add_core_services(shell::Builder& builder);

}  // namespace zorva::services
