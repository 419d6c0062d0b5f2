#pragma once
// Routes each page call to the command that answers it. Bare names go to the
// program's own commands, which only the application's own pages may call;
// "plugin:<service>|<command>" keys go through the access policy to their
// service. Commands that touch the file system run on their page's file
// worker (file_workers.h). Each call carries the page session it came from:
// one still waiting for its worker when that session ends is answered into
// nothing without running. Every call is answered exactly once, whatever
// happens. Main thread only.

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calls/app_handle.h"
#include "calls/call.h"
#include "calls/command.h"
#include "shell/access_policy.h"
#include "shell/file_workers.h"

namespace zorva::shell {

class Router {
 public:
  Router(std::shared_ptr<const AccessPolicy> access, std::vector<calls::Command> own_commands,
         std::vector<calls::Service> services, calls::AppHandle app, calls::ResourceTable* resources = nullptr,
         const calls::PageSessions* sessions = nullptr);

  // Where a call went: answered (or taken to answer later) on this thread, or
  // to its page's file worker, which had nothing else to do or was busy.
  enum class Routed { here, idle_worker, busy_worker };
  // Answers the call, now or (for commands that wait on the user or on other
  // threads) later. Never throws.
  Routed route(calls::Call call) noexcept;

  const AccessPolicy& access() const { return *access_; }

  // Why a call of `name` from a page of `origin` in window `window` would be
  // turned away (the text its answer would carry), or nothing when it would
  // run: for a transport to answer before it reads what the call carries.
  // Any thread.
  std::optional<std::string> refusal(std::string_view name, std::string_view window, std::string_view origin) const;

 private:
  // The command the call names, or why there is none.
  std::expected<const calls::Command*, std::string> lookup(std::string_view name, const Caller& caller) const;

  std::shared_ptr<const AccessPolicy> access_;
  std::vector<calls::Command> own_commands_;
  std::vector<calls::Service> services_;
  calls::AppHandle app_;
  calls::ResourceTable* resources_;
  const calls::PageSessions* sessions_;  // none: no session ever ends
  FileWorkers workers_;
};

}  // namespace zorva::shell
