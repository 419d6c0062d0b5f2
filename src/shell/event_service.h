#pragma once
// The core "event" service: lets the page listen for, stop listening for and
// emit named events.
//   listen   {event, handler}          -> handler (the page's listener id)
//   unlisten {event, eventId}          -> null
//   emit     {event, payload?}         -> null
//   emit_to  {target, event, payload?} -> null

#include "shell/event_hub.h"
#include "shell/service.h"

namespace zorva::shell {

class EventService final : public Service {
 public:
  explicit EventService(EventHub& hub) : hub_(hub) {}
  std::string_view name() const override { return "event"; }
  bool handle(std::string_view command, Call& call) override;

 private:
  EventHub& hub_;
};

}  // namespace zorva::shell
