/*
 * Drives service commands against a fake app. The constructor commits a document for "main";
 * send() then builds a call from the window's current page session and dispatches it, with the
 * answer landing in a shared slot. call() wraps send() for commands that answer before dispatch
 * returns.
 */
#include "support/service_harness.h"

#include <gtest/gtest.h>

#include "calls/json_writer.h"

namespace zorva::test {

// The body is the text as a JSON string, quotes included, with ok false.
Answered failed(std::string_view text) { return {false, json::quoted(text)}; }

ServiceHarness::ServiceHarness() {
  shell::Context context;
  context.identity = {"ZORVA Workspace", {0, 1, 0, "", ""}, "com.zorva.workspace"};
  context.windows.push_back({.label = "main", .title = "ZORVA Workspace", .width = 1400, .height = 900});
  app = std::make_unique<shell::fake::FakeApp>(std::move(context), stores);
  (void)app->core().document_committed("main");
}

void ServiceHarness::reload(std::string_view window) { (void)app->core().document_committed(window); }

std::shared_ptr<const std::optional<Answered>> ServiceHarness::send(const calls::Service& service,
                                                                    std::string_view command, std::string json,
                                                                    std::string_view window) {
  calls::Call call;
  call.name = std::string(command);
  call.page = app->page_sessions().current(window);
  call.origin = "http://127.0.0.1:1420";
  call.payload = {calls::Payload::Kind::json, std::move(json)};
  call.payload.data.reserve(call.payload.data.size() + 64);  // the reader's padding, as the transports leave it
  auto answered = std::make_shared<std::optional<Answered>>();
  // The lambda shares ownership of the slot, so an answer that comes after send() has returned
  // still has somewhere to land.
  call.responder = calls::Responder([answered](calls::Answer a) { *answered = Answered{a.ok, std::move(a.body)}; });
  const calls::Command* found = calls::find_command(service.commands, command);
  // The slot stays empty for an unknown command, so call() records a second failure.
  if (!found) {
    ADD_FAILURE() << "no command " << command << " in " << service.name;
    return answered;
  }
  const calls::CommandContext context{
      .app = app->handle(), .page = call.page, .origin = call.origin, .resources = &resources};
  calls::dispatch(*found, call, context);
  return answered;
}

Answered ServiceHarness::call(const calls::Service& service, std::string_view command, std::string json,
                              std::string_view window) {
  const auto answered = send(service, command, std::move(json), window);
  // Nothing here waits: a command that answers later needs send() and a later look at the slot.
  if (!*answered) {
    ADD_FAILURE() << command << " did not answer";
    return {};
  }
  return **answered;
}

}  // namespace zorva::test
