#pragma once
// What the shell core asks of a backend: only what needs the toolkit and the
// engine. A backend reports what the engine does (shell_core.h) and carries
// these out.

#include <functional>
#include <string>
#include <string_view>

namespace zorva::shell::core {

class Engine {
 public:
  virtual ~Engine() = default;
  // Runs `script` in the document that `window` shows now; calls `ran` (when
  // given) once it has run, or at once when there is no such window.
  virtual void run_script(std::string_view window, std::string script, std::function<void()> ran) = 0;
  // Runs `work` on the main thread from the main loop, never at once: a call
  // that emits an event has answered before the event goes. Any thread.
  virtual void post_to_main(std::function<void()> work) = 0;
};

}  // namespace zorva::shell::core
