#pragma once
// The permission grant in its resolved form, and the access check the shell
// makes before any service command runs.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace zorva::shell {

struct GrantEntry {
  bool local_only = true;                 // admits pages of local origin only
  std::vector<std::string> windows;       // glob patterns over window labels
  std::vector<std::string> webviews;      // glob patterns over webview labels
};

struct ResolvedGrant {
  std::map<std::string, std::vector<GrantEntry>, std::less<>> allowed;  // by command key
};

// Where a call comes from.
struct Caller {
  std::string_view window;
  std::string_view webview;
  bool local = false;  // the page's origin is the start address's (or the shell's own)
};

// Whether `key` may be called by `caller`; fails with the refusal text
// "Command <key> not allowed by ACL".
Result<void> check_access(const ResolvedGrant& grant, std::string_view key, const Caller& caller);

// Whole-label glob match: "*" any run, "?" one character.
bool label_matches(std::string_view pattern, std::string_view label);

}  // namespace zorva::shell
