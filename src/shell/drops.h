#pragma once
// Files dragged onto a window: what the page hears of it, and what a drop
// admits to the file-system scope.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/file_scope.h"

namespace zorva::shell {

struct DragEvent {
  enum class Kind { enter, over, drop, leave };
  Kind kind = Kind::enter;
  std::vector<std::string> paths;  // absolute; enter and drop only
  double x = 0, y = 0;             // in the page's coordinates
};

// The event's name for the page: "drag-enter", "drag-over", "drag-drop" or "drag-leave".
const char* drag_event_name(DragEvent::Kind kind);
// Its payload as JSON: {"paths":[…],"position":{"x":…,"y":…}} for enter and
// drop, {"position":{…}} for over, null for leave.
std::string drag_payload(const DragEvent& event);

// What the page's own HTML drag and drop hears (page_scripts/file_drops.js):
// files from elsewhere came over the view, nothing more known yet.
inline constexpr std::string_view kPageDragBegan = R"({"kind":"begin"})";
// The drag's stage for it: {"kind":"over","x":…,"y":…}, {"kind":"leave"},
// and for the drop {"kind":"drop","x":…,"y":…,"drop":…,"files":…} with the
// drop's number and its entries (dropped_files.h); none for the enter, whose
// dragenter comes with the first position.
std::optional<std::string> page_drag_message(const DragEvent& event, std::uint64_t drop, std::string_view files_json);
// The script that hands `message` to the transport of the document numbered
// `document`, and no other: one that came since hears nothing of it.
std::string page_drag_script(std::uint64_t document, std::string_view message);

// Admits what was dropped: folders with everything below them, anything
// else as a file.
void admit_dropped_paths(FileScope& chosen, const std::vector<std::string>& paths);

}  // namespace zorva::shell
