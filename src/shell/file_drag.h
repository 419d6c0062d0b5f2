#pragma once
// Files dragged out of a window to another program, as the page asks: what
// goes, and what the drop site did with it.

#include <string>
#include <vector>

namespace zorva::shell {

struct FileDrag {
  std::vector<std::string> paths;  // absolute, admitted by the file scope, links resolved
  bool allow_move = false;         // the drop site may move the files, not only copy them
};

enum class DragOutcome { copied, moved, cancelled };

// "copied", "moved" or "cancelled", as the page reads it.
inline const char* drag_outcome_name(DragOutcome outcome) {
  switch (outcome) {
    case DragOutcome::copied: return "copied";
    case DragOutcome::moved: return "moved";
    case DragOutcome::cancelled: break;
  }
  return "cancelled";
}

// A drag asked for with no pointer button of the user's down over the
// window, or from a press that has started one already.
inline constexpr const char* kNoPressHeld =
    "a drag starts only while the user holds a pointer button down over the window, one drag for each press";

}  // namespace zorva::shell
