#pragma once
// What the router asks before a call runs: which page origins count as the
// application's own, and whether a caller may call a service command. The
// shell only asks; the permissions layer decides.

#include <string_view>

#include "common/error.h"

namespace zorva::shell {

// Where a call comes from, as the engine reports it for the calling frame.
struct Caller {
  std::string_view window;
  std::string_view webview;
  std::string_view origin;  // scheme://host[:port]
  bool local = false;       // AccessPolicy::is_local(origin)
};

class AccessPolicy {
 public:
  virtual ~AccessPolicy() = default;
  // Whether a page of this origin is one of the application's own. Any thread.
  virtual bool is_local(std::string_view origin) const = 0;
  // Whether `caller` may call the service command `key` ("plugin:…"); fails
  // with the refusal text "Command <key> not allowed by ACL". Any thread.
  virtual Result<void> check(std::string_view key, const Caller& caller) const = 0;
};

}  // namespace zorva::shell
