/*
 * Builds the "app" service, whose commands report the application's identity, hand over waiting
 * launches and switch a page's event listening on and off. The handlers run after app_service()
 * has returned: they share ownership of `launches` but hold `app` and `hub` by reference, so both
 * must outlive the service. Event names pass through one lookup before they reach the hub, so
 * listening and unlistening accept the same names.
 */
#include "services/app_service.h"

#include <functional>

#include "common/try.h"
#include "calls/json_writer.h"

namespace zorva::services {
namespace {

using calls::Reply, calls::Request;

// The app's events, by the name the page registers for, and the event that
// carries each to the page.
Result<std::string> app_event(Request& request) {
  // The hub is given the shell's constant, not the page's text; an unknown name fails before the
  // hub is touched.
  ZORVA_TRY(const std::string event, request.args.text("event", calls::kWantedString));
  if (event == "theme-changed") return std::string(shell::kThemeChangedEvent);
  if (event == "launch-requested") return std::string(shell::kLaunchRequestedEvent);
  return fail("unknown app event `" + event + "`; the app emits: theme-changed, launch-requested");
}

}  // namespace

calls::Service app_service(const shell::App& app, shell::core::EventHub& hub,
                           std::shared_ptr<shell::LaunchRequests> launches) {
  // `field` is copied into the command, while the context is asked for again at each call.
  const auto from_context = [&app](std::string_view name, std::function<std::string(const shell::Context&)> field) {
    return calls::Command{name, calls::Answer::Form::json,
                          [&app, field](Request&) -> Reply { return field(app.context()); }};
  };
  return {
      "app",
      {
          from_context("name", [](const shell::Context& c) { return json::quoted(c.identity.product_name); }),
          from_context("version", [](const shell::Context& c) { return json::quoted(to_string(c.identity.version)); }),
          from_context("identifier", [](const shell::Context& c) { return json::quoted(c.identity.identifier); }),
          from_context("shell_version", [](const shell::Context& c) { return json::quoted(c.shell_version); }),
          from_context("bundle_type",
                       [](const shell::Context& c) { return c.bundle_type ? json::quoted(*c.bundle_type) : "null"; }),
          // Taken: each request reaches the page once, whichever document asks first.
          {"launch_requests", calls::Answer::Form::json,
           [launches](Request&) -> Reply { return shell::launch_requests_json(launches->take()); }},
          {"register_listener", calls::Answer::Form::json,
           [&hub](Request& request) -> Reply {
             ZORVA_TRY(const std::string event, app_event(request));
             // Both arguments are read before listen(), so a malformed handler registers nothing.
             // Its number is simply the reply: handler 7 answers 7.
             ZORVA_TRY(const std::int64_t handler, request.args.integer("handler"));
             hub.listen(request.context.page, event);
             return std::to_string(handler);
           }},
          {"remove_listener", calls::Answer::Form::json,
           [&hub](Request& request) -> Reply {
             ZORVA_TRY(const std::string event, app_event(request));
             // The id must be an integer, but the hub is told only the page and the event.
             ZORVA_TRY_VOID(request.args.integer("id"));
             hub.unlisten(request.context.page, event);
             return std::string("null");
           }},
      }};
}

}  // namespace zorva::services
