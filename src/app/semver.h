#pragma once
#include <string_view>

#include "common/error.h"
#include "shell/context.h"

namespace zorva {

// Parses a semantic version (MAJOR.MINOR.PATCH[-pre][+build], no leading zeros).
Result<shell::SemanticVersion> parse_semver(std::string_view text);

}  // namespace zorva
