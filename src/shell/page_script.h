#pragma once
// The script every page gets at document start, in each of its frames.

#include <string>
#include <string_view>
#include <vector>

#include "calls/command.h"

namespace zorva::shell {

// The page side of the call transport (page_scripts/transport.js), compiled in.
extern const std::string_view kTransportScript;

// What a top frame's HTML drag and drop hears of files dragged in from
// elsewhere (page_scripts/file_drops.js): the maker the transport is run with.
extern const std::string_view kFileDropsScript;

// The shell's own script world in every frame (page_scripts/shell_world.js), which page
// scripts cannot reach.
extern const std::string_view kShellWorldScript;
inline constexpr const char* kShellWorld = "zorva-shell";
// Where the same world tells the origin of the frame the user last clicked or
// typed in.
inline constexpr const char* kInputHandler = "zorva-input";
// Where it tells that a text field in the frame took the focus, once per
// document.
inline constexpr const char* kEditingHandler = "zorva-editing";
// Where the top frame tells how far its document has come: "parsed" once
// its deferred and module scripts have run (DOMContentLoaded), "drawn" once
// its first frame went to the window; once each per document.
inline constexpr const char* kDocumentHandler = "zorva-document";

// The bounds the transport shares with the shell (transport/call_limits.h),
// as the object literal the transport's function is called with.
std::string transport_limits();

// The transport, run with those bounds and the drops' maker, then each service's own page script,
// in service order.
std::string document_start_script(const std::vector<calls::Service>& services);

}  // namespace zorva::shell
