#include "shell/router.h"

#include <algorithm>

#include "calls/command_key.h"
#include "calls/failures.h"

namespace zorva::shell {

Router::Router(std::shared_ptr<const AccessPolicy> access, std::vector<calls::Command> own_commands,
               std::vector<calls::Service> services, calls::AppHandle app, calls::ResourceTable* resources,
               const calls::PageSessions* sessions)
    : access_(std::move(access)),
      own_commands_(std::move(own_commands)),
      services_(std::move(services)),
      app_(std::move(app)),
      resources_(resources),
      sessions_(sessions) {}

std::expected<const calls::Command*, std::string> Router::lookup(std::string_view name, const Caller& caller) const {
  const auto key = calls::parse_command_key(name);
  if (!key) {
    // The program's own commands reach the file system without further checks,
    // so only the application's own pages may call them: a page of another
    // origin shown in the window, or a foreign frame inside it, is refused.
    if (!caller.local) return std::unexpected(calls::command_not_allowed(name));
    const calls::Command* command =
        name.size() <= calls::kMostCommandName ? calls::find_command(own_commands_, name) : nullptr;
    if (!command) return std::unexpected(calls::command_not_found(name));
    return command;
  }
  if (auto allowed = access_->check(name, caller); !allowed) return std::unexpected(allowed.error().text);
  const auto service = std::ranges::find(services_, key->service, &calls::Service::name);
  const calls::Command* command =
      service == services_.end() ? nullptr : calls::find_command(service->commands, key->command);
  if (!command) return std::unexpected(calls::command_not_found(name));
  return command;
}

std::optional<std::string> Router::refusal(std::string_view name, std::string_view window,
                                           std::string_view origin) const {
  auto found = lookup(name, Caller{window, window, origin, access_->is_local(origin)});
  if (found) return std::nullopt;
  return std::move(found.error());
}

Router::Routed Router::route(calls::Call call) noexcept {
  try {
    const Caller caller{call.page.window, call.page.window, call.origin, access_->is_local(call.origin)};
    const auto found = lookup(call.name, caller);
    if (!found) {
      call.responder.fail_text(found.error());
      return Routed::here;
    }
    const calls::Command* command = *found;
    const auto run = [this, command](calls::Call& call, std::function<void(std::function<void()>)> to_file_worker) {
      // Work that waited for its worker past its document's end: nobody is
      // there for the answer, and what it would make would belong to no one.
      if (sessions_ && !sessions_->is_current(call.page)) return call.responder.fail_text(calls::kPageEnded);
      const calls::CommandContext context{.app = app_,
                                          .page = call.page,
                                          .origin = call.origin,
                                          .resources = resources_,
                                          .headers = &call.headers,
                                          .to_file_worker = std::move(to_file_worker)};
      calls::dispatch(*command, call, context);
    };
    if (command->runs == calls::Command::Runs::main_thread) {
      run(call, {});
      return Routed::here;
    }
    const calls::PageRef page = call.page;
    auto shared = std::make_shared<calls::Call>(std::move(call));
    if (command->runs == calls::Command::Runs::file_quick) {
      workers_.run_or_post(page, [this, run, shared, page](bool in_place) {
        if (!in_place) return run(*shared, {});
        run(*shared, [this, page](std::function<void()> job) { workers_.post(page, std::move(job)); });
      });
      return Routed::here;
    }
    return workers_.post(page, [run, shared] { run(*shared, {}); }) ? Routed::idle_worker : Routed::busy_worker;
  } catch (...) {
    // Only the routing itself can get here (dispatch never throws), and then
    // by running out of memory; the call's responder answers as it goes.
  }
  return Routed::here;
}

}  // namespace zorva::shell
