#pragma once
// The drag service: files the user handed over (the file-system scope)
// dragged out of the window to another program, from the user's own press
// of a pointer button. The call is answered once the drag ends, with what
// the drop site did: "copied", "moved" or "cancelled".

#include <cstddef>
#include <memory>

#include "calls/command.h"
#include "shell/app.h"
#include "shell/file_scope.h"

namespace zorva::services {

// The most paths one drag hands over.
inline constexpr std::size_t kMostDraggedPaths = 256;

calls::Service drag_service(shell::App& app, std::shared_ptr<const shell::FileScope> scope);

}  // namespace zorva::services
