/*
 * Keeps at most one main-loop timer: soon() replaces a waiting one, and the trim runs when the
 * last expires.
 */
#include "shell/linux/heap_trim.h"

#include <malloc.h>

#include <utility>

#include "shell/linux/glib_ptr.h"

namespace zorva::shell::linux {

HeapTrim::HeapTrim(std::chrono::milliseconds quiet, std::function<void()> trim)
    : quiet_(quiet), trim_(trim ? std::move(trim) : [] { ::malloc_trim(0); }) {}

HeapTrim::~HeapTrim() {
  if (timer_) g_source_remove(timer_);
}

void HeapTrim::soon() {
  if (timer_) g_source_remove(timer_);
  timer_ = g_timeout_add_once(
      static_cast<guint>(quiet_.count()),
      [](gpointer data) {
        auto& self = *static_cast<HeapTrim*>(data);
        // The source is spent once it fires; clearing its id first lets trim_ call soon().
        self.timer_ = 0;
        guarded([&] { self.trim_(); });
      },
      this);
}

}  // namespace zorva::shell::linux
