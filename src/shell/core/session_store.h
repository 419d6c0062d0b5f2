#pragma once
// Something kept per page session by a service or a transport (menu bars,
// parked answers, late answers): the core ends its part of each session as
// the session ends, with everything else of it.

#include "calls/page_session.h"

namespace zorva::shell::core {

class SessionStore {
 public:
  virtual ~SessionStore() = default;
  // Main thread.
  virtual void end_session(const calls::PageRef& page) = 0;
};

}  // namespace zorva::shell::core
