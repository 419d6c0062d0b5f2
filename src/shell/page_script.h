#pragma once
// The script every page gets at document start, in its top frame.

#include <string>
#include <string_view>
#include <vector>

#include "ipc/command.h"

namespace zorva::shell {

// The page side of the call transport (page/transport.js), compiled in.
extern const std::string_view kTransportScript;

// The transport, then each service's own page script, in service order.
std::string document_start_script(const std::vector<ipc::Service>& services);

}  // namespace zorva::shell
