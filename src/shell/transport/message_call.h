#pragma once
// The message path of the call transport, apart from the engine: a frame's
// call comes as "<origin>\n<command>\n<JSON arguments>" (see
// gtk/web_process/calls_extension.cpp) and gets back the reply text of
// protocol.h. The origin is the frame's own, read where page scripts cannot
// reach.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/router.h"
#include "shell/transport/parking.h"
#include "shell/transport/protocol.h"

namespace zorva::shell::transport {

// The parts of a script message: "<origin>\n<command>\n<rest>".
struct MessageParts {
  std::string_view origin, command, rest;
};
std::optional<MessageParts> message_parts(std::string_view text);

// The call "<command>" with `json` arguments from a frame of `origin` in
// `page`; `reply` gets its reply text once, on whatever thread the command
// answered: with `base64`, a line of a batch's reply; without, a reply of
// its own, bytes as they are.
calls::Call message_call(std::string_view origin, std::string_view command, std::string_view json,
                         const calls::PageRef& page, AnswerParking* parking, Base64 base64,
                         std::move_only_function<void(std::string)> reply);

// Routes the call in `text` from `page`. `reply` gets the reply
// text once (a reply of its own), on whatever thread the command answered;
// the backend takes it to where its engine wants it. A message that is not
// a call is answered with the failure "not a page call". Says where the
// call went.
Router::Routed serve_message_call(Router& router, AnswerParking* parking, const calls::PageRef& page, std::string text,
                                  std::move_only_function<void(std::string)> reply);

}  // namespace zorva::shell::transport
