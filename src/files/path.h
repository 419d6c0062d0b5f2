#pragma once
// Path helpers shared by the file commands. Paths are used exactly as sent;
// these only look at their text.

#include <string>
#include <optional>
#include <string_view>

#include "common/error.h"
#include "common/paths.h"

namespace zorva::files {

// The lexical parent: empty and "." components are ignored (except a leading
// "." of a relative path), ".." is an ordinary component; the part before the
// last remaining component, without its trailing "/". "/" for "/a.txt", "" for
// "a.txt", and no parent (nullopt) for "/" and "".
std::optional<std::string> lexical_parent(std::string_view path);

}  // namespace zorva::files
