/*
 * Answers the page's event commands by checking the JSON arguments and passing them to the shared
 * `EventHub`. `parse_args` validates everything first, so a bad call changes nothing in the hub.
 * Each recognised command gets exactly one answer, success or an error text.
 */
#include "shell/event_service.h"

#include <simdjson.h>

#include "common/json_writer.h"

namespace zorva::shell {
namespace {

struct EventArgs {
  std::string event;
  std::string target;
  std::string payload = "null";  // re-serialised: never the page's raw text
  std::int64_t id = 0;
};

// `want_target` and `id_key` say which members the command requires; a null `id_key` skips the id.
Result<EventArgs> parse_args(const Payload& payload, bool want_target, const char* id_key) {
  if (payload.kind != Payload::Kind::json) return fail("expected a JSON object");
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (auto error = parser.parse(payload.data).get(root)) return fail(simdjson::error_message(error));
  simdjson::dom::object object;
  if (root.get(object)) return fail("expected a JSON object");

  EventArgs args;
  std::string_view text;
  if (object["event"].get(text)) return fail("missing or invalid `event`");
  // Copied, because `text` points into memory of the parser, which ends with this function.
  args.event = std::string(text);
  if (!is_valid_event_name(args.event))
    return fail("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
  if (want_target) {
    if (object["target"].get(text)) return fail("missing or invalid `target`");
    args.target = std::string(text);
  }
  if (id_key && object[id_key].get(args.id)) return fail(std::string("missing or invalid `") + id_key + "`");
  // A missing payload is no error: the default "null" stays.
  if (simdjson::dom::element value; !object["payload"].get(value)) args.payload = simdjson::minify(value);
  return args;
}

}  // namespace

bool EventService::handle(std::string_view command, Call& call) {
  const bool listen = command == "listen", unlisten = command == "unlisten";
  const bool emit = command == "emit", emit_to = command == "emit_to";
  // False leaves the call unanswered; from here on every path answers it and returns true.
  if (!listen && !unlisten && !emit && !emit_to) return false;

  auto args = parse_args(call.payload, emit_to, listen ? "handler" : unlisten ? "eventId" : nullptr);
  if (!args) {
    call.responder.fail_text(args.error().text);
    return true;
  }
  if (listen) {
    hub_.listen(call.webview_label, args->event);
    // The page's own handler number goes back as its listener id; the hub itself counts by event
    // name.
    call.responder.succeed(std::to_string(args->id));
    return true;
  }
  if (unlisten) {
    hub_.unlisten(call.webview_label, args->event);
  } else if (auto sent = emit ? hub_.emit(args->event, args->payload)
                              : hub_.emit_to(args->target, args->event, args->payload);
             !sent) {
    call.responder.fail_text(sent.error().text);
    return true;
  }
  call.responder.succeed("null");
  return true;
}

}  // namespace zorva::shell
