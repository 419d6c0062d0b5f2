#pragma once
// A handle on the running application, as commands and their threads see it:
// today, the means to send named events to the page.

#include <memory>
#include <string>
#include <string_view>

#include "common/error.h"

namespace zorva::calls {

// Receives events. Implementations must accept calls from any thread.
class EventSink {
 public:
  virtual ~EventSink() = default;
  // Sends `event` with a JSON payload to every listener in the application.
  virtual Result<void> emit(std::string_view event, std::string payload_json) = 0;
  // Sends `event` to the listeners of the window labelled `target` only.
  virtual Result<void> emit_to(std::string_view target, std::string_view event, std::string payload_json) = 0;
};

// Cheap to copy; safe to move into other threads.
class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<EventSink> events) : events_(std::move(events)) {}
  Result<void> emit(std::string_view event, std::string payload_json) const {
    return events_->emit(event, std::move(payload_json));
  }
  // To the pages of the window labelled `target` only.
  Result<void> emit_to(std::string_view target, std::string_view event, std::string payload_json) const {
    return events_->emit_to(target, event, std::move(payload_json));
  }

 private:
  std::shared_ptr<EventSink> events_;
};

}  // namespace zorva::calls
