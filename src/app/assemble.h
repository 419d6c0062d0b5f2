#pragma once
// The application before the shell runs it: the program's own commands, every
// service, and the setup hook that marks the `main` window's documents. Plain
// assembly, no platform: tests take the application as run() would run it.

#include <string>
#include <string_view>

#include "shell/builder.h"

namespace zorva {

// The application as run() builds it before the shell starts: the program's
// own commands and every service, not yet running.
shell::Builder assemble();

// The marker globals the setup hook sets in the `main` window, naming the
// shell `platform` (the product's is kShellIdentifier).
inline constexpr std::string_view kShellIdentifier = "zorva";
std::string desktop_marker_script(std::string_view platform);

}  // namespace zorva
