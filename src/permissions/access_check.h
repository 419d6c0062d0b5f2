#pragma once
// The access policy the router asks: a call's page is local by the page-origin
// rules, and a service command is allowed when a grant entry admits the caller.

#include <memory>
#include <string>
#include <string_view>

#include "common/error.h"
#include "permissions/grant.h"
#include "shell/page_origins.h"
#include "shell/access_policy.h"

namespace zorva::permissions {

// Whether `key` may be called by `caller`; fails with the refusal text
// "Command <key> not allowed by ACL".
Result<void> check_access(const ResolvedGrant& grant, std::string_view key, const shell::Caller& caller);

// Whether the engine may give a page `permission`: the application's own
// pages may show notifications and read what the user copied, when the
// user's last input was in a frame of the application's own; nothing else
// is granted to any page, and nothing at all to another origin's.
bool engine_permission_allowed(shell::EnginePermission permission, const shell::PermissionAsker& asker);

// Whole-label glob match: "*" any run, "?" one character.
bool label_matches(std::string_view pattern, std::string_view label);

class GrantPolicy final : public shell::AccessPolicy {
 public:
  GrantPolicy(ResolvedGrant grant, shell::PageOrigins origins)
      : grant_(std::move(grant)), origins_(std::move(origins)) {}

  bool is_local(std::string_view origin) const override { return shell::is_local_origin(origins_, origin); }
  // The grant is fixed at start-up and only read: any thread, no lock.
  Result<void> check(std::string_view key, const shell::Caller& caller) const override {
    return check_access(grant_, key, caller);
  }
  bool allows(shell::EnginePermission permission, const shell::PermissionAsker& asker) const override {
    return engine_permission_allowed(permission, asker);
  }
  const ResolvedGrant& grant() const { return grant_; }

 private:
  const ResolvedGrant grant_;  // never changes after start-up
  const shell::PageOrigins origins_;
};

}  // namespace zorva::permissions
