#pragma once
// The message endpoint of the call transport, whole and apart from the
// engine: what a backend does with each message a frame's call sends (see
// gtk/web_process/calls_extension.cpp). It stamps the message with the page
// session its window shows, routes a single call or a batch (message_batch.h), waits a
// moment for a call alone on its page's idle file worker, arms a batch's
// deadline on the backend's timer and keeps the answers that came too late
// for their batch until the page asks for them. A backend only carries text:
// the message in, the reply out, and a repeating timer.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "calls/page_session.h"
#include "shell/router.h"
#include "shell/transport/message_batch.h"
#include "shell/transport/parking.h"
#include "shell/transport/protocol.h"

namespace zorva::shell::transport {

// How long the main thread waits for the answer of a call alone on its page's
// file worker: enough for a command that answers from the disk cache.
inline constexpr std::chrono::microseconds kIdleWorkerWait{200};
// How long a batch waits without any answer coming before it is replied to
// without the ones still out: a dialog waiting on the user must not hold the rest.
inline constexpr std::chrono::milliseconds kBatchDeadline{50};

// What the endpoint needs of its platform.
struct EndpointPlatform {
  Base64 base64;
  // Calls `tick` on the main thread every `period` until it returns true.
  std::function<void(std::chrono::milliseconds period, std::function<bool()> tick)> repeat;
};

class MessageEndpoint {
 public:
  // `router`, `sessions` and `parking` (which may be null) outlive the endpoint.
  MessageEndpoint(Router& router, const calls::PageSessions& sessions, AnswerParking* parking,
                  EndpointPlatform platform)
      : router_(router), sessions_(sessions), parking_(parking), platform_(std::move(platform)) {}

  // Main thread: serves one message from a frame of window `window`.
  // The reply text when it is ready at once; otherwise `reply_later` gets it,
  // once, on whatever thread it is made.
  std::optional<std::string> receive(std::string_view window, std::string text, ReplyTo reply_later);

  // The page session has ended: the late answers held for it go with it.
  void end_session(const calls::PageRef& page) { late_->end_session(page); }
  std::size_t late_answers_held() const { return late_->held(); }

 private:
  Router& router_;
  const calls::PageSessions& sessions_;
  AnswerParking* parking_;
  EndpointPlatform platform_;
  // Shared with the batches, which may be answered after the endpoint goes
  // (a dialog or a file command ending at exit).
  std::shared_ptr<LateAnswers> late_ = std::make_shared<LateAnswers>();
};

}  // namespace zorva::shell::transport
