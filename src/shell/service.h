#pragma once
// A shell service: the commands the page reaches as "plugin:<service>|<command>".

#include <string>
#include <string_view>

#include "shell/call.h"

namespace zorva::shell {

class Service {
 public:
  virtual ~Service() = default;
  virtual std::string_view name() const = 0;
  // Handles one command of this service and answers the call (now or later).
  // Returns false, leaving the call unanswered, when the service has no such command.
  virtual bool handle(std::string_view command, Call& call) = 0;
  // Script the service adds to every page at document start; may be empty.
  virtual std::string page_script() const { return {}; }
};

}  // namespace zorva::shell
