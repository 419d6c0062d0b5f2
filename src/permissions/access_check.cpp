/*
 * Decides whether a caller may run a command and whether the engine may grant a page a permission.
 * A command passes when its key is not denied and at least one of its grant entries admits the
 * caller by origin and by label.
 */
#include "permissions/access_check.h"

#include <algorithm>

#include "calls/failures.h"

namespace zorva::permissions {

// On a mismatch the last star takes one more character and matching resumes behind it. "*ab"
// against "aab": the star first takes nothing, "b" fails on the second "a", then the star takes
// one "a" and the rest fits.
bool label_matches(std::string_view pattern, std::string_view label) {
  // Iterative glob with one backtrack point, enough for "*" and "?".
  std::size_t p = 0, l = 0, star = std::string_view::npos, resume = 0;
  while (l < label.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == label[l])) {
      ++p, ++l;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = l;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      l = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

Result<void> check_access(const ResolvedGrant& grant, std::string_view key, const shell::Caller& caller) {
  const auto refused = [&] { return fail(calls::command_not_allowed(key)); };
  // Denial is looked up first, so it wins over any allowed entry.
  if (grant.denied.contains(key)) return refused();
  const auto found = grant.allowed.find(key);
  if (found == grant.allowed.end()) return refused();
  const auto admits = [&](const GrantEntry& entry) {
    if (entry.local_only && !caller.local) return false;
    const auto matches = [](std::string_view label) {
      return [label](const std::string& pattern) { return label_matches(pattern, label); };
    };
    // One matching label of either kind is enough; an empty list matches nothing.
    return std::ranges::any_of(entry.webviews, matches(caller.webview)) ||
           std::ranges::any_of(entry.windows, matches(caller.window));
  };
  if (std::ranges::none_of(found->second, admits)) return refused();
  return {};
}

bool engine_permission_allowed(shell::EnginePermission permission, const shell::PermissionAsker& asker) {
  const bool grantable =
      permission == shell::EnginePermission::notifications || permission == shell::EnginePermission::clipboard_read;
  return grantable && asker.local_page && asker.input_in_own_frame;
}

}  // namespace zorva::permissions
