#pragma once
// Whether the engine can draw at all on this machine, as a window's start
// shows it. Until one of its documents has drawn, the page's process ending
// twice in a row at the start of a document (before it got as far as its
// DOMContentLoaded), or a document that draws nothing for a while on a
// window that is shown and answering, means the GPU does not work here, and
// the window goes over to software rendering. Any other end is an ordinary
// crash (crash_recovery.h). A rendering the user forced is never changed.
// Plain logic; main thread.

#include <chrono>

#include "shell/rendering_choice.h"

namespace zorva::shell {

// How long a committed document may show nothing before it counts as not
// drawn; and then, since a page busy in a script draws nothing whatever draws
// it, how long after its process next runs a script of the shell's.
inline constexpr std::chrono::seconds kFirstPaintBound{10};
inline constexpr std::chrono::seconds kFirstPaintGrace{1};
// Ends in a row at the start of a document, before anything was drawn, that turn the GPU off.
inline constexpr int kEarlyEndsBeforeSoftware = 2;

struct RenderingWatch {
  Rendering rendering = Rendering::hardware;
  bool forced = false;
  bool drawn = false;  // a document of the window's has drawn: the engine draws here
  bool ran = false;    // the shown document got as far as its DOMContentLoaded
  int early_ends = 0;  // in a row, at the start of a document
};

enum class RenderingStep {
  carry_on,     // nothing to do here: an end goes to crash recovery
  wait_longer,  // not a failure to draw (yet): the window is not shown, or the page is busy
  fall_back,    // go over to software rendering and load the page again
};

// Whether a document that commits is to be timed until it draws.
bool awaits_first_paint(const RenderingWatch& watch);

// A new document has committed; it has not run yet.
void document_committed(RenderingWatch& watch);

// The page's process ended.
RenderingStep page_ended(RenderingWatch& watch);

// A committed document has drawn nothing within those bounds; `shown`: the
// window is on screen (not hidden, not minimised), `answering`: the engine
// finds the page's process answering.
RenderingStep nothing_drawn(const RenderingWatch& watch, bool shown, bool answering);

// The window draws in software from now on.
void fell_back(RenderingWatch& watch);

}  // namespace zorva::shell
