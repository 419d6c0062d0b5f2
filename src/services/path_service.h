#pragma once
// The core path service: path arithmetic on text (basename … resolve) and
// the well-known folders by number (resolve_directory).

#include <memory>

#include "calls/command.h"
#include "shell/app.h"

namespace zorva::services {

calls::Service path_service(shell::Environment environment);

}  // namespace zorva::services
