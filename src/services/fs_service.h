#pragma once
// The file-system service: thirteen commands on paths the user handed to the
// application (chosen in a dialog or dropped), each path checked against the
// run-time file scope first, and three on what is kept of those choices for
// the next runs (`memory`, which may be null). Its commands run on the page's
// file worker.

#include <memory>

#include "calls/command.h"
#include "shell/app.h"
#include "shell/file_scope.h"
#include "shell/remembered_scope.h"

namespace zorva::services {

calls::Service fs_service(shell::Environment environment, std::shared_ptr<const shell::FileScope> scope,
                          std::shared_ptr<shell::RememberedScope> memory = nullptr);

}  // namespace zorva::services
