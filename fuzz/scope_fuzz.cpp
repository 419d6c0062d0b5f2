// The file scope's path cleaning, and the glob matcher the scope's tests hold
// it against: a pattern (first line) against a path (the rest). Any path
// escaped as a pattern matches itself and, written out cleanly, cleans to
// itself.
#include <cstdint>
#include <string>
#include <string_view>

#include "permissions/run_scope.h"
#include "support/path_glob.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto newline = input.find('\n');
  const std::string_view pattern = input.substr(0, newline);
  const std::string_view path = newline == std::string_view::npos ? input : input.substr(newline + 1);
  using zorva::test::MatchRules;
  (void)zorva::test::path_matches(pattern, path, MatchRules{});
  (void)zorva::test::path_matches(pattern, path, MatchRules{.fold_ascii_case = true, .literal_leading_dot = false});
  const std::string clean = zorva::permissions::lexically_clean(path);
  if (zorva::permissions::lexically_clean(clean) != clean) __builtin_trap();
  if (!zorva::test::path_matches(zorva::test::escape_pattern(clean), clean, MatchRules{.literal_leading_dot = false}))
    __builtin_trap();
  return 0;
}
