#pragma once
// The access policy the router asks: a call's page is local when its origin
// is the build's start address's, and a service command is allowed when a
// grant entry admits the caller.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "common/error.h"
#include "permissions/grant.h"
#include "shell/access_policy.h"

namespace zorva::permissions {

// Whether `key` may be called by `caller`; fails with the refusal text
// "Command <key> not allowed by ACL".
Result<void> check_access(const ResolvedGrant& grant, std::string_view key, const shell::Caller& caller);

// Whole-label glob match: "*" any run, "?" one character.
bool label_matches(std::string_view pattern, std::string_view label);

class GrantPolicy final : public shell::AccessPolicy {
 public:
  // `local_origin`: scheme://host[:port] of the build's start address.
  GrantPolicy(ResolvedGrant grant, std::string local_origin)
      : grant_(std::move(grant)), local_origin_(std::move(local_origin)) {}

  bool is_local(std::string_view origin) const override { return origin == local_origin_; }
  // Under the grant's own lock: every check sees the whole grant.
  Result<void> check(std::string_view key, const shell::Caller& caller) const override {
    std::lock_guard lock(mutex_);
    return check_access(grant_, key, caller);
  }
  const ResolvedGrant& grant() const { return grant_; }

 private:
  mutable std::mutex mutex_;
  const ResolvedGrant grant_;  // never changes after start-up
  const std::string local_origin_;
};

}  // namespace zorva::permissions
