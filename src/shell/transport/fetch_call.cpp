/*
 * Takes a page's fetch request through the router and back: the path becomes the command name, the
 * rest of the request a calls::Call, and the answer an EngineResponse. is_page_call has to hold
 * before serve_fetch_call, which reads request.page without testing it. refuse_before_body runs
 * the same lookup that route repeats later.
 */
#include "shell/transport/fetch_call.h"

#include "common/text.h"
#include "calls/json_writer.h"
#include "calls/payload.h"
#include "shell/transport/protocol.h"

namespace zorva::shell::transport {
namespace {

EngineResponse response(const std::string& origin, calls::Answer answer, bool parked) {
  return {answer.ok ? 200 : 400, parked ? kParkedType : content_type(answer.form), origin, std::move(answer.body)};
}

std::string command_name(const EngineRequest& request) {
  const std::string_view path =
      std::string_view(request.path).starts_with('/') ? std::string_view(request.path).substr(1) : std::string_view();
  // A path without its leading slash, or one that does not decode, becomes the empty name and goes
  // through the router's lookup.
  return percent_decode(path).value_or("");
}

}  // namespace

bool is_page_call(const EngineRequest& request) {
  return request.page && request.method == "POST" && !request.origin.empty();
}

std::optional<EngineResponse> refuse_before_body(const Router& router, const EngineRequest& request) {
  if (!request.page) return std::nullopt;
  auto refused = router.refusal(command_name(request), request.page->window, request.origin);
  if (!refused) return std::nullopt;
  return response(request.origin, {false, json::quoted(*refused), calls::Answer::Form::json}, false);
}

void serve_fetch_call(Router& router, AnswerParking* parking, EngineRequest request,
                      std::move_only_function<void(EngineResponse)> finish) {
  calls::Call call;
  call.name = command_name(request);
  call.page = *request.page;
  call.origin = request.origin;
  call.headers = std::move(request.headers);
  call.payload.kind = request.content_type == kBytesType ? calls::Payload::Kind::raw_bytes : calls::Payload::Kind::json;
  call.payload.data = std::move(request.body);
  // A foreign page is refused by the router whatever it sent.
  if (const std::string descriptor = byte_member_descriptor(request.query);
      !descriptor.empty() && router.access().is_local(call.origin)) {
    // No responder exists yet, so a failed split answers through `finish` itself; further down
    // `finish` has been moved away.
    if (auto split = calls::attach_byte_members(call.payload, descriptor); !split) {
      finish(response(call.origin, {false, json::quoted(split.error().text), calls::Answer::Form::json}, false));
      return;
    }
  }
  // Origin and page are copied, as the call moves into the router and may be answered later on
  // another thread; a `parking` that is given must still exist then.
  call.responder = calls::Responder(
      [origin = call.origin, page = call.page, parking, finish = std::move(finish)](calls::Answer answer) mutable {
        const bool parked = park_if_large(parking, origin, page, answer);
        finish(response(origin, std::move(answer), parked));
      });
  router.route(std::move(call));
}

}  // namespace zorva::shell::transport
