#pragma once
// An answer made on another thread, handed to the main thread while it waits
// a moment for it. A command on an idle file worker usually answers within
// microseconds; taken where the main thread waits, that answer goes out at
// once instead of waking the main loop and queueing behind its other work.
// The wait is short and bounded, and only for a call that nothing else was
// ahead of, so the window never waits on the disk.

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

namespace zorva::shell::transport {

class AnswerHandoff {
 public:
  // On the answering thread, once: true when the main thread takes `text`
  // (moved from); false when it has stopped waiting, and the caller delivers
  // the answer itself.
  bool offer(std::string& text);
  // On the main thread, once: the answer when it is offered within `budget`
  // (or was already); none otherwise, and from then on offers are refused.
  std::optional<std::string> wait(std::chrono::nanoseconds budget);

 private:
  enum State { waiting, answered, gone };
  std::atomic<State> state_ = waiting;
  std::string text_;  // written before `answered`, read after it
};

}  // namespace zorva::shell::transport
