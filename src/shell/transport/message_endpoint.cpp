#include "shell/transport/message_endpoint.h"

#include "shell/transport/answer_handoff.h"
#include "shell/transport/message_call.h"

namespace zorva::shell::transport {

std::optional<std::string> MessageEndpoint::receive(std::string_view window, std::string text, ReplyTo reply_later) {
  // Stamped on arrival with the document the window shows: the engine hands
  // over every message a document sent before it reports that the next one
  // committed (tests/window/page_session_window_test.cpp holds it to that).
  const calls::PageRef page = sessions_.current(window);
  if (const auto parts = message_parts(text)) {
    if (parts->command == kBatchCommand) {
      auto batch = serve_message_batch(router_, parking_, page, std::string(parts->origin), parts->rest,
                                       platform_.base64, late_, std::move(reply_later));
      // The answers still out once none has come for a while are fetched one by one.
      if (batch && !batch->replied()) platform_.repeat(kBatchDeadline, [batch] { return batch->tick(); });
      return std::nullopt;
    }
    if (parts->command == kAwaitCommand) {
      late_->await(std::string(parts->rest), page, std::string(parts->origin), std::move(reply_later));
      return std::nullopt;
    }
  }
  auto handoff = std::make_shared<AnswerHandoff>();
  const auto routed = serve_message_call(router_, parking_, page, std::move(text),
                                         [handoff, reply_later = std::move(reply_later)](std::string reply) mutable {
                                           if (!handoff->offer(reply)) reply_later(std::move(reply));
                                         });
  // A call alone on its page's idle worker is waited for a moment; one
  // behind other work, or waiting on the user, is answered when it is done.
  const auto budget = routed == Router::Routed::idle_worker ? kIdleWorkerWait : std::chrono::nanoseconds(0);
  return handoff->wait(budget);
}

}  // namespace zorva::shell::transport
