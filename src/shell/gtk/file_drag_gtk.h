#pragma once
// A drag of files out of the app to another program, begun for the press the
// user holds: the files go as a file list, which the toolkit writes in the
// forms other programs read, and as a text/uri-list of their own for drop
// sites that ask for that by name. Main thread only.

#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "common/error.h"
#include "shell/file_drag.h"

namespace zorva::shell::gtk {

// The press a drag starts from: the pointer that holds it, and where it went
// down in the surface's coordinates.
struct HeldPress {
  GdkDevice* device = nullptr;
  double x = 0, y = 0;
};

// A drag that has begun; it lives until it ends, however its owner goes.
class OutgoingDrag {
 public:
  virtual ~OutgoingDrag() = default;
  // Ends it as cancelled, unless it has ended already.
  virtual void cancel() = 0;
};

// Begins the drag from `surface`. `ended` hears once what the drop site did:
// done with the files (copied or moved, as it chose), or no drop at all. A
// drop site that takes the drop and never says it is done is held, after ten
// seconds, to the action it accepted. Fails when the toolkit cannot begin
// (another grab holds the pointer).
Result<std::shared_ptr<OutgoingDrag>> begin_file_drag(GdkSurface* surface, const HeldPress& press, const FileDrag& drag,
                                                      std::function<void(DragOutcome)> ended);

}  // namespace zorva::shell::gtk
