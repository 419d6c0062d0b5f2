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

// What a page asks the engine for beyond calls (the web's permission prompts).
enum class EnginePermission { notifications, clipboard_read, other };

// The page that asks, as the window knows it. The engine does not say which
// frame asks; it raises these requests only from the user's input, so the
// frame that asks is the one that last had it.
struct PermissionAsker {
  bool local_page = false;          // the window shows one of the application's own pages
  bool input_in_own_frame = false;  // the user's last input was in a frame of the application's own
};

class AccessPolicy {
 public:
  virtual ~AccessPolicy() = default;
  // Whether a page of this origin is one of the application's own. Any thread.
  virtual bool is_local(std::string_view origin) const = 0;
  // Whether `caller` may call the service command `key` ("plugin:…"); fails
  // with the refusal text "Command <key> not allowed by ACL". Any thread.
  virtual Result<void> check(std::string_view key, const Caller& caller) const = 0;
  // Whether the engine may give `asker` `permission`. Any thread.
  virtual bool allows(EnginePermission permission, const PermissionAsker& asker) const = 0;
};

}  // namespace zorva::shell
