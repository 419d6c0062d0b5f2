#pragma once
// Files dragged onto a window: what the page hears of it, and what a drop
// admits to the file-system scope.

#include <string>
#include <vector>

#include "shell/file_scope.h"

namespace zorva::shell {

struct DragEvent {
  enum class Kind { enter, over, drop, leave };
  Kind kind = Kind::enter;
  std::vector<std::string> paths;  // absolute; enter and drop only
  double x = 0, y = 0;             // in the page's coordinates
  // A drag out of the app itself, dropped back on it: its paths were the
  // scope's already, and the drop admits nothing more.
  bool from_this_app = false;
};

// The event's name for the page: "drag-enter", "drag-over", "drag-drop" or "drag-leave".
const char* drag_event_name(DragEvent::Kind kind);
// Its payload as JSON: {"paths":[…],"position":{"x":…,"y":…}} for enter and
// drop, {"position":{…}} for over, null for leave.
std::string drag_payload(const DragEvent& event);

// Admits what was dropped: folders with everything below them, anything
// else as a file.
void admit_dropped_paths(FileScope& chosen, const std::vector<std::string>& paths);

}  // namespace zorva::shell
