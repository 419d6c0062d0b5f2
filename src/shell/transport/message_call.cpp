#include "shell/transport/message_call.h"

namespace zorva::shell::transport {

std::optional<MessageParts> message_parts(std::string_view text) {
  const std::size_t first = text.find('\n');
  const std::size_t second = first == std::string_view::npos ? first : text.find('\n', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  return MessageParts{text.substr(0, first), text.substr(first + 1, second - first - 1), text.substr(second + 1)};
}

Router::Routed serve_message_call(Router& router, AnswerParking* parking, const std::string& label, std::string text,
                                  Base64 base64, std::move_only_function<void(std::string)> reply) {
  const std::size_t first = text.find('\n');
  const std::size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
  if (second == std::string::npos) {
    reply("e\"not a page call\"");
    return Router::Routed::here;
  }
  ipc::Call call;
  call.origin = text.substr(0, first);
  call.name = text.substr(first + 1, second - first - 1);
  call.webview_label = label;
  call.payload.kind = ipc::Payload::Kind::json;
  call.payload.data.reserve(text.size() - second + 64);  // the JSON reader's padding
  call.payload.data.assign(text, second + 1);
  call.responder = ipc::Responder([origin = call.origin, webview = call.webview_label, parking,
                                   base64 = std::move(base64), reply = std::move(reply)](ipc::Answer answer) mutable {
    const bool parked = park_if_large(parking, origin, webview, answer, kParkFromBytesInMessages);
    reply(reply_text(answer, parked, base64));
  });
  return router.route(std::move(call));
}

}  // namespace zorva::shell::transport
