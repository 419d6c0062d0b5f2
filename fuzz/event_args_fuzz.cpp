// The event service's commands with any arguments, and the scripts that
// deliver what they emit.
#include <cstdint>
#include <string>

#include "calls/command.h"
#include "services/event_service.h"
#include "shell/core/event_hub.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Shared by every input of the run, so what one input leaves in the hub can meet the next.
  static zorva::shell::core::EventHub hub;
  static const zorva::calls::Service service = zorva::services::event_service(hub);
  // The hub is static, so the pointer's deleter does nothing: deleting it when the last handle
  // goes would free an object that was never on the heap.
  const zorva::calls::CommandContext context{
      .app = zorva::calls::AppHandle(
          std::shared_ptr<zorva::shell::core::EventHub>(&hub, [](zorva::shell::core::EventHub*) {})),
      .page = {"main", 1}};
  for (const auto& command : service.commands) {
    zorva::calls::Call call;
    call.name = command.name;
    call.payload.data.assign(reinterpret_cast<const char*>(data), size);
    call.payload.data.reserve(size + 64);
    // Checked as soon as dispatch returns, so an answer that came later would count as none.
    bool answered = false;
    call.responder = zorva::calls::Responder([&answered](zorva::calls::Answer) { answered = true; });
    zorva::calls::dispatch(command, call, context);
    if (!answered) __builtin_trap();  // every call is answered
  }
  (void)hub.drain();
  return 0;
}
