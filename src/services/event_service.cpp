#include "services/event_service.h"

#include "common/try.h"

namespace zorva::services {
namespace {

Result<std::string> event_name(calls::Arguments& args) {
  ZORVA_TRY(std::string event, args.text("event", calls::kWantedString));
  if (!shell::core::is_valid_event_name(event))
    return fail("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
  return event;
}

// The payload member as JSON of our own writing; null when there is none.
// A payload the page would not take is refused as it was sent, before it is
// parsed and written out again: a flood of large emits past the page's bound
// then costs the window next to nothing.
Result<std::string> payload(calls::Arguments& args, const shell::core::EventHub& hub, std::string_view event) {
  constexpr std::string_view kNone = "null";
  ZORVA_TRY(const auto sent, args.sent_size("payload"));
  ZORVA_TRY_VOID(hub.has_room(event, sent.value_or(kNone.size())));
  ZORVA_TRY(const auto value, args.json_value("payload"));
  return value.value_or(std::string(kNone));
}

}  // namespace

calls::Service event_service(shell::core::EventHub& hub) {
  using calls::Reply, calls::Request;
  return {"event",
          {
              {"listen", calls::Answer::Form::json,
               [&hub](Request& request) -> Reply {
                 ZORVA_TRY(const std::string event, event_name(request.args));
                 ZORVA_TRY(const std::int64_t handler, request.args.integer("handler"));
                 hub.listen(request.context.page, event);
                 return std::to_string(handler);
               }},
              {"unlisten", calls::Answer::Form::json,
               [&hub](Request& request) -> Reply {
                 ZORVA_TRY(const std::string event, event_name(request.args));
                 ZORVA_TRY_VOID(request.args.integer("eventId"));
                 hub.unlisten(request.context.page, event);
                 return std::string("null");
               }},
              {"emit", calls::Answer::Form::json,
               [&hub](Request& request) -> Reply {
                 ZORVA_TRY(const std::string event, event_name(request.args));
                 ZORVA_TRY(std::string json, payload(request.args, hub, event));
                 return calls::json_null(hub.emit(event, std::move(json)));
               }},
              {"emit_to", calls::Answer::Form::json,
               [&hub](Request& request) -> Reply {
                 ZORVA_TRY(const std::string event, event_name(request.args));
                 ZORVA_TRY(const std::string target, request.args.text("target", calls::kWantedString));
                 ZORVA_TRY(std::string json, payload(request.args, hub, event));
                 return calls::json_null(hub.emit_to(target, event, std::move(json)));
               }},
          }};
}

}  // namespace zorva::services
