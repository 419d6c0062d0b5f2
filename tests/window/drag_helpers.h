#pragma once
// Files dragged onto the app's window from another program, with the pointer
// as a user would (XTEST through xdotool), from zorva_drag_source.

#include <memory>
#include <string>
#include <vector>

#include "window/app_process.h"

namespace zorva::test {

// Drags from the source window's middle to the target window's middle (with
// `pass_over`: on into the target window, back out, and released over the source).
void drag(const std::string& source_id, const std::string& target_id, bool pass_over = false);

// The drag source, started with `paths` and moved to the screen's top-left
// corner, beside the app's window; its X window (empty when it never showed).
std::string start_drag_source(std::unique_ptr<AppProcess>& source, std::vector<std::string> paths);

}  // namespace zorva::test
