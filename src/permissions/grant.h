#pragma once
// The page's permission grant in its resolved form: which shell-service
// commands the `main` window may call while it shows a local page. Fixed at
// build time; data only (access_check.h decides with it).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zorva::permissions {

struct GrantEntry {
  bool local_only = true;             // admits pages of local origin only
  std::vector<std::string> windows;   // glob patterns over window labels
  std::vector<std::string> webviews;  // glob patterns over webview labels
};

// Path patterns a service admits or refuses; for the file-system service each
// item is a path pattern.
struct Scope {
  std::vector<std::string> allow, deny;
};

struct ResolvedGrant {
  using Entries = std::map<std::string, std::vector<GrantEntry>, std::less<>>;  // by command key
  Entries allowed;
  Entries denied;                                           // empty in this grant
  std::map<std::uint64_t, Scope> command_scopes;            // empty in this grant
  std::map<std::string, Scope, std::less<>> global_scopes;  // "fs", with empty lists
  bool own_command_permissions = false;                     // the program's own commands stand outside the grant
};

ResolvedGrant resolved_grant();

}  // namespace zorva::permissions
