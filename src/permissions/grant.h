#pragma once
// The page's permission grant in its resolved form: which shell-service
// commands the `main` window may call while it shows a local page. Fixed at
// build time; data only (access_check.h decides with it).

#include <map>
#include <string>
#include <vector>

namespace zorva::permissions {

struct GrantEntry {
  bool local_only = true;             // admits pages of local origin only
  std::vector<std::string> windows;   // glob patterns over window labels
  std::vector<std::string> webviews;  // glob patterns over webview labels
};

struct ResolvedGrant {
  std::map<std::string, std::vector<GrantEntry>, std::less<>> allowed;  // by command key
};

ResolvedGrant resolved_grant();

}  // namespace zorva::permissions
