#pragma once
// Hands the heap's free pages back to the system a moment after work that
// leaves much of it free: a page's load, the spelling dictionaries. Main
// thread only: the wait is a timer on the main loop.
//
// The C library keeps what was freed inside its heap, resident, for later
// allocations, and by itself returns only a free stretch at the very top. A
// page's load frees tens of MiB of frames and textures in pieces between
// allocations that live on (the dictionaries among them), which the process
// would hold from then on; a trim returns their whole pages.

#include <glib.h>

#include <chrono>
#include <functional>

namespace zorva::shell::linux {

class HeapTrim {
 public:
  // How long the main thread waits after the last soon() before it trims:
  // the rest of a burst of work (a page that goes on drawing after its load)
  // frees its share first.
  static constexpr std::chrono::milliseconds kQuiet{2000};

  // `trim` returns the free pages; by default the C library's malloc_trim,
  // which walks every arena under its lock (a few milliseconds).
  explicit HeapTrim(std::chrono::milliseconds quiet = kQuiet, std::function<void()> trim = {});
  ~HeapTrim();  // a trim still waiting never runs
  HeapTrim(const HeapTrim&) = delete;
  HeapTrim& operator=(const HeapTrim&) = delete;

  // Trims once `quiet` has passed with no further call: each call starts the
  // wait again, so a burst of calls is one trim, after it.
  void soon();

 private:
  std::chrono::milliseconds quiet_;
  std::function<void()> trim_;
  guint timer_ = 0;
};

}  // namespace zorva::shell::linux
