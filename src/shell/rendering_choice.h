#pragma once
// How the engine draws the pages of a start: with the GPU (hardware
// acceleration, the engine's default) or in software. A machine where the
// engine could not draw with the GPU is remembered in a small file in the
// app's state folder, and the user may force either way for a run
// (ZORVA_HARDWARE_ACCELERATION=on|off). Platform-free.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace zorva::shell {

enum class Rendering { hardware, software };

// The environment variable that forces either way.
inline constexpr const char* kHardwareAccelerationVariable = "ZORVA_HARDWARE_ACCELERATION";

// The state file's text, and back; the failure says what is wrong with it.
std::string rendering_memory_json(Rendering rendering);
Result<Rendering> parse_rendering_memory(std::string_view text);

struct RenderingChoice {
  Rendering rendering = Rendering::hardware;
  bool forced = false;                  // the user's word for this run: kept whatever the engine does
  std::vector<std::string> complaints;  // one line each for standard error
  bool operator==(const RenderingChoice&) const = default;
};

// The rendering a start begins with: the environment's word (`asked`, none
// when unset or empty) over what the state file at `path` keeps (`kept`: its
// text, none at the first start, or why it could not be read) over hardware.
// A word that is neither "on" nor "off", and a file that cannot be read, are
// complained about and stand for nothing.
RenderingChoice choose_rendering(std::optional<std::string_view> asked, const Result<std::optional<std::string>>& kept,
                                 std::string_view path);

}  // namespace zorva::shell
