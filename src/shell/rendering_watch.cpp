#include "shell/rendering_watch.h"

namespace zorva::shell {

bool awaits_first_paint(const RenderingWatch& watch) {
  return !watch.drawn && !watch.forced && watch.rendering == Rendering::hardware;
}

void document_committed(RenderingWatch& watch) { watch.ran = false; }

RenderingStep page_ended(RenderingWatch& watch) {
  if (!awaits_first_paint(watch)) return RenderingStep::carry_on;
  // A document that ran was not ended at its start: the row is broken.
  if (watch.ran) {
    watch.early_ends = 0;
    return RenderingStep::carry_on;
  }
  return ++watch.early_ends >= kEarlyEndsBeforeSoftware ? RenderingStep::fall_back : RenderingStep::carry_on;
}

RenderingStep nothing_drawn(const RenderingWatch& watch, bool shown, bool answering) {
  if (!awaits_first_paint(watch)) return RenderingStep::carry_on;
  // A hidden window draws nothing by design, and a hung page is the user's
  // to decide about (the window asks).
  if (!shown || !answering) return RenderingStep::wait_longer;
  return RenderingStep::fall_back;
}

void fell_back(RenderingWatch& watch) {
  watch.rendering = Rendering::software;
  watch.early_ends = 0;
}

}  // namespace zorva::shell
