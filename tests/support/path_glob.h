#pragma once
// The reference the file scope is held against in tests: a whole-path glob
// matcher. The scope decides what a choice admits by walking folders; the
// tests check that it admits exactly what the choice's patterns would match.

#include <string>
#include <string_view>

namespace zorva::test {

struct MatchRules {
  // Compare ASCII letters without case: only for a file system that does.
  bool fold_ascii_case = false;
  // A wildcard never matches a "." that starts a name: hidden entries must be
  // spelled out in the pattern.
  bool literal_leading_dot = true;
};

// Whole-path glob match. "*", "?" and "[...]" classes ("[!...]" negated,
// ranges "a-z") never match "/"; a component "**" matches any number of whole
// components.
bool path_matches(std::string_view pattern, std::string_view path, const MatchRules& rules);

// `path` as a pattern that matches only itself ("*", "?", "[" and "]" escaped).
std::string escape_pattern(std::string_view path);

}  // namespace zorva::test
