#pragma once
// What the call transport's web-process module (calls_extension.cpp) and the
// shell's side of it (gtk/message_transport.cpp) agree on.

#include <cstddef>
#include <string_view>

#include "shell/transport/call_limits.h"

namespace zorva::shell::gtk {

// The page-world function the module gives each frame; page_scripts/transport.js
// takes it off the window by this name.
inline constexpr const char* kCallFunction = "__zorvaCall";
// The property of that function that holds the process's pass for fetch
// calls (call_pass.h).
inline constexpr const char* kCallPassProperty = "pass";
// The name of a call's message of the page, and of its reply.
inline constexpr const char* kCallMessage = "zorva-call";
// The largest call message, origin and text (transport/call_limits.h).
using transport::kMostCallMessage;
// Requests to the shell's fetch transport (scheme_transport.h).
inline constexpr std::string_view kTransportSchemePrefix = "zorva:";

}  // namespace zorva::shell::gtk
