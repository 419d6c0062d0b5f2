#pragma once
// What the call transport's web-process module (calls_extension.cpp) and the
// shell's side of it (gtk/message_transport.cpp) agree on.

namespace zorva::shell::gtk {

// The page-world function the module gives each frame; page/transport.js
// takes it off the window by this name.
inline constexpr const char* kCallFunction = "__zorvaCall";
// The name of a call's message of the page, and of its reply.
inline constexpr const char* kCallMessage = "zorva-call";

}  // namespace zorva::shell::gtk
