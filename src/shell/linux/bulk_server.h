#pragma once
// Large answers travel beside the call transport: the engine streams a
// custom-scheme response to the page in small pieces through this process,
// which for megabytes costs about twice a loopback fetch. So a large answer
// is parked here under a one-time random token and the page fetches it from
// a loopback HTTP server on a thread of its own: once, only from the calling
// page's origin, and only within a short time.

#include <glib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "common/error.h"
#include "shell/core/session_store.h"
#include "shell/transport/parking.h"

namespace zorva::shell::linux {

class BulkServer final : public transport::AnswerParking, public core::SessionStore {
 public:
  // What the page has to come for its bytes: after that they are dropped.
  static constexpr std::chrono::milliseconds kLifetime{30000};
  // All parked answers together hold at most this much, those of one page at
  // most this much; past either a large answer fails with a text that names
  // the limit. An answer that finds nothing parked before it is always parked,
  // however large: a page that fetches what it asked for can read any file.
  static constexpr std::size_t kMaxParkedBytes = std::size_t{512} << 20;
  static constexpr std::size_t kMaxParkedBytesPerPage = std::size_t{256} << 20;

  // Starts listening on 127.0.0.1 (any free port); none when it cannot.
  // Parked answers are dropped `lifetime` after parking, on a timer of the
  // server's own, whether anyone comes again or not.
  static std::unique_ptr<BulkServer> start(std::chrono::milliseconds lifetime = kLifetime);
  ~BulkServer() override;

  // Parks `bytes` for one fetch by `page`, of `origin`; the URL to fetch.
  // Fails when that would hold more than the bounds above (the bytes are left
  // in `bytes` then).
  Result<std::string> park(std::string& bytes, const std::string& origin, const ipc::PageRef& page) override;
  // Drops what was parked for `page`: its session has ended.
  void end_session(const ipc::PageRef& page) override;
  // The bytes parked now.
  std::size_t parked_bytes() const;

  struct Parked {
    std::string bytes, origin;
    ipc::PageRef page;
    std::chrono::steady_clock::time_point until;
  };
  struct State;

 private:
  BulkServer() = default;
  std::unique_ptr<State> state_;
  std::thread thread_;
};

}  // namespace zorva::shell::linux
