#pragma once
// The access policy the router asks: a call's page is local by the page-origin
// rules, and a service command is allowed when a grant entry admits the caller.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "common/error.h"
#include "permissions/grant.h"
#include "permissions/page_origins.h"
#include "shell/access_policy.h"

namespace zorva::permissions {

// Whether `key` may be called by `caller`; fails with the refusal text
// "Command <key> not allowed by ACL".
Result<void> check_access(const ResolvedGrant& grant, std::string_view key, const shell::Caller& caller);

// Whole-label glob match: "*" any run, "?" one character.
bool label_matches(std::string_view pattern, std::string_view label);

class GrantPolicy final : public shell::AccessPolicy {
 public:
  GrantPolicy(ResolvedGrant grant, PageOrigins origins) : grant_(std::move(grant)), origins_(std::move(origins)) {}

  bool is_local(std::string_view origin) const override { return is_local_origin(origins_, origin); }
  // Under the grant's own lock: every check sees the whole grant.
  Result<void> check(std::string_view key, const shell::Caller& caller) const override {
    std::lock_guard lock(mutex_);
    return check_access(grant_, key, caller);
  }
  const ResolvedGrant& grant() const { return grant_; }

 private:
  mutable std::mutex mutex_;
  const ResolvedGrant grant_;  // never changes after start-up
  const PageOrigins origins_;
};

}  // namespace zorva::permissions
