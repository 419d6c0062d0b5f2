/*
 * Splits a script message at its first two newlines and routes the parts as a call whose responder
 * writes the reply text. The reply callback travels inside that responder, so it runs when the
 * answer is made, which may be after serve_message_call has returned. A large byte answer is
 * parked before its text is built, because parking rewrites the answer's body and form.
 */
#include "shell/transport/message_call.h"

namespace zorva::shell::transport {

std::optional<MessageParts> message_parts(std::string_view text) {
  const std::size_t first = text.find('\n');
  // Later newlines stay in the rest: "a\nb\nc\nd" gives "a", "b" and "c\nd". The parts are views
  // into the text, which must outlive them.
  const std::size_t second = first == std::string_view::npos ? first : text.find('\n', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  return MessageParts{text.substr(0, first), text.substr(first + 1, second - first - 1), text.substr(second + 1)};
}

calls::Call message_call(std::string_view origin, std::string_view command, std::string_view json,
                         const calls::PageRef& page, AnswerParking* parking, Base64 base64,
                         std::move_only_function<void(std::string)> reply) {
  calls::Call call;
  call.origin = origin;
  call.name = command;
  call.page = page;
  call.payload.kind = calls::Payload::Kind::json;
  call.payload.data.reserve(json.size() + 64);  // the JSON reader's padding
  call.payload.data.assign(json);
  // The responder owns copies of the origin and page, since the message text may be gone by then;
  // parking is a bare pointer and must still be alive when the answer comes.
  call.responder = calls::Responder([origin = call.origin, page = call.page, parking, base64 = std::move(base64),
                                     reply = std::move(reply)](calls::Answer answer) mutable {
    if (!base64) {
      const bool parked = park_if_large(parking, origin, page, answer, kParkFromBytesInALoneReply);
      return reply(lone_reply_text(std::move(answer), parked));
    }
    const bool parked = park_if_large(parking, origin, page, answer, kParkFromBytesInMessages);
    reply(reply_text(answer, parked, base64));
  });
  return call;
}

Router::Routed serve_message_call(Router& router, AnswerParking* parking, const calls::PageRef& page, std::string text,
                                  std::move_only_function<void(std::string)> reply) {
  const auto parts = message_parts(text);
  if (!parts) {
    reply("e\"not a page call\"");
    return Router::Routed::here;
  }
  return router.route(
      message_call(parts->origin, parts->command, parts->rest, page, parking, nullptr, std::move(reply)));
}

}  // namespace zorva::shell::transport
