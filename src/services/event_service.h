#pragma once
// The core "event" service: lets the page listen for, stop listening for and
// emit named events.
//   listen   {event, handler}          -> handler (the page's listener id)
//   unlisten {event, eventId}          -> null
//   emit     {event, payload?}         -> null
//   emit_to  {target, event, payload?} -> null
// Payloads are parsed and written out again before they reach any page.

#include "calls/command.h"
#include "shell/core/event_hub.h"

namespace zorva::services {

// The hub must outlive the service.
calls::Service event_service(shell::core::EventHub& hub);

}  // namespace zorva::services
