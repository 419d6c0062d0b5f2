#pragma once
// Large answers travel beside the call transport: the engine streams a
// custom-scheme response to the page in small pieces through this process,
// which for megabytes costs about twice a loopback fetch. So a large answer
// is parked here under a one-time random token and the page fetches it from
// a loopback HTTP server on a thread of its own: once, only from the calling
// page's origin, and only within a short time.

#include <glib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "common/error.h"
#include "shell/core/session_store.h"
#include "shell/transport/parked_answers.h"
#include "shell/transport/parking.h"

namespace zorva::shell::linux {

// Only the HTTP side: what is parked, for whom and for how long is the
// business of transport::ParkedAnswers.
class BulkServer final : public transport::AnswerParking, public core::SessionStore {
 public:
  static constexpr std::chrono::milliseconds kLifetime = transport::kParkedLifetime;
  static constexpr std::size_t kMaxParkedBytes = transport::kMaxParkedBytes;
  static constexpr std::size_t kMaxParkedBytesPerPage = transport::kMaxParkedBytesPerPage;

  // Starts listening on 127.0.0.1 (any free port); none when it cannot.
  // Parked answers are dropped `lifetime` after parking, on a timer of the
  // server's own, whether anyone comes again or not.
  // With `sessions`, an answer for a page that has gone is not parked.
  static std::unique_ptr<BulkServer> start(std::chrono::milliseconds lifetime = kLifetime,
                                           const calls::PageSessions* sessions = nullptr);
  ~BulkServer() override;

  // Parks `bytes` for one fetch by `page`, of `origin`; the URL to fetch.
  // Fails when that would hold more than the bounds above (the bytes are left
  // in `bytes` then).
  Result<std::string> park(std::string& bytes, const std::string& origin, const calls::PageRef& page) override;
  // Drops what was parked for `page`: its session has ended.
  void end_session(const calls::PageRef& page) override;
  // The bytes parked now.
  std::size_t parked_bytes() const;

 private:
  struct State;
  BulkServer() = default;
  std::unique_ptr<State> state_;
  std::thread thread_;
};

}  // namespace zorva::shell::linux
