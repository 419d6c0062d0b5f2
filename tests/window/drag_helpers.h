#pragma once
// Files dragged onto the app's window from another program, with the pointer
// as a user would (XTEST through xdotool), from zorva_drag_source; and out of
// it onto zorva_drop_target.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "window/app_process.h"

namespace zorva::test {

// Drags from the source window's middle to the target window's middle (with
// `pass_over`: on into the target window, back out, and released over the source).
void drag(const std::string& source_id, const std::string& target_id, bool pass_over = false);

// Drags inside the window, from the middle of its left half to the middle of
// its right half, as a user moves something within the page.
void drag_within(const std::string& window_id);

// The drag source, started with `paths` and moved to the screen's top-left
// corner, beside the app's window; its X window (empty when it never showed).
std::string start_drag_source(std::unique_ptr<AppProcess>& source, std::vector<std::string> paths);

// The drop target, started in `mode` (see drop_target_main.cpp) and placed
// as the drag source is; its X window (empty when it never showed).
std::string start_drop_target(std::unique_ptr<AppProcess>& target, const std::string& mode);

// The pointer pressed down in the middle of window `id`, and held.
void press_in(const std::string& id);
// The middle of window `id`, on the screen.
std::pair<int, int> middle_of(const std::string& id);
// The held pointer carried from `from` to `to` in steps, as a hand moves
// (X11 drags need a few moves), and released there.
void carry_and_release(std::pair<int, int> from, std::pair<int, int> to);

}  // namespace zorva::test
