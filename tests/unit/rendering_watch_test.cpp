// Whether a window's start shows that the engine cannot draw with the GPU:
// what each end of the page's process and each document that draws nothing
// leads to, before and after anything was drawn.
#include "shell/rendering_watch.h"

#include <gtest/gtest.h>

namespace zorva::shell {
namespace {

// Events, one letter each: 'c' a document commits, 'r' it runs (its
// DOMContentLoaded), 'd' it draws, 'e' the page's process ends, 'n' nothing
// drawn in time on a shown window whose page answers, 'h' the same on a
// hidden window, 'b' on a page that does not answer. Steps, one letter for
// each of the last four: '.' carry on, 'w' wait longer, 'F' fall back (which
// the window then does, loading the page again).
std::string steps(RenderingWatch watch, std::string_view events) {
  std::string out;
  for (const char event : events) {
    RenderingStep step = RenderingStep::carry_on;
    switch (event) {
      case 'c': document_committed(watch); continue;
      case 'r': watch.ran = true; continue;
      case 'd': watch.drawn = true; continue;
      case 'e': step = page_ended(watch); break;
      case 'n': step = nothing_drawn(watch, true, true); break;
      case 'h': step = nothing_drawn(watch, false, true); break;
      case 'b': step = nothing_drawn(watch, true, false); break;
    }
    if (step == RenderingStep::fall_back) fell_back(watch);
    out += step == RenderingStep::fall_back ? 'F' : step == RenderingStep::wait_longer ? 'w' : '.';
  }
  return out;
}

TEST(RenderingWatch, OnlyAStartThatNeverDrawsWithTheGpuFallsBackAndOnce) {
  const RenderingWatch gpu{};
  const RenderingWatch software{.rendering = Rendering::software};
  const RenderingWatch forced_gpu{.forced = true};
  struct Case {
    const char* what;
    RenderingWatch watch;
    const char* events;
    const char* steps;
  };
  const Case cases[] = {
      {"two ends at the start of a document, nothing drawn", gpu, "cece", ".F"},
      {"in software, ends are crash recovery's again", gpu, "cececece", ".F.."},
      {"ends after a drawing are crashes", gpu, "crdecrde", ".."},
      {"drawn once, later ends at a start are crashes too", gpu, "cdcece", ".."},
      {"ends of documents that ran are crashes, drawn or not", gpu, "crecre", ".."},
      {"an end of a document that ran breaks the row", gpu, "cecrece", "..."},
      {"a shown page that answers and draws nothing", gpu, "crn", "F"},
      {"hidden or busy is no failure to draw", gpu, "chbhn", "wwwF"},
      {"drawn, nothing more is watched", gpu, "cdnh", ".."},
      {"a fallback for nothing drawn: later ends are crashes", gpu, "cnce", "F."},
      {"software from the start", software, "cecen", "..."},
      {"the GPU forced by the user", forced_gpu, "cececen", "...."},
  };
  for (const Case& c : cases) EXPECT_EQ(steps(c.watch, c.events), c.steps) << c.what;
}

TEST(RenderingWatch, OnlyAGpuStartNotForcedAndNotDrawnYetIsTimed) {
  EXPECT_TRUE(awaits_first_paint({}));
  EXPECT_FALSE(awaits_first_paint({.drawn = true}));
  EXPECT_FALSE(awaits_first_paint({.forced = true}));
  EXPECT_FALSE(awaits_first_paint({.rendering = Rendering::software}));
  RenderingWatch watch;
  fell_back(watch);
  EXPECT_FALSE(awaits_first_paint(watch));
}

}  // namespace
}  // namespace zorva::shell
