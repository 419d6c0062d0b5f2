#pragma once
#include <string_view>

namespace zorva::shell {
// The shell's document-start script (page/bridge.js), compiled in.
extern const std::string_view kBridgeScript;
}
