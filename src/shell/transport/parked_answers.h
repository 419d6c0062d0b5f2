#pragma once
// The rules for large answers parked until their page fetches them, apart
// from how they are fetched: each under a one-time random token, taken once,
// only by the origin it was parked for, within its lifetime, and within
// bounds on what one page and all pages may leave waiting. Time is the
// caller's, so that expiry needs no clock here. Any thread.

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/random.h"
#include "calls/page_session.h"

namespace zorva::shell::transport {

// What the page has to come for its bytes: after that they are dropped.
inline constexpr std::chrono::milliseconds kParkedLifetime{30000};
// All parked answers together hold at most this much, those of one page at
// most this much; past either a large answer fails with a text that names
// the limit. An answer that finds nothing parked before it is always parked,
// however large: a page that fetches what it asked for can read any file.
inline constexpr std::size_t kMaxParkedBytes = std::size_t{512} << 20;
inline constexpr std::size_t kMaxParkedBytesPerPage = std::size_t{256} << 20;

struct ParkingBounds {
  std::chrono::milliseconds lifetime = kParkedLifetime;
  std::size_t all_bytes = kMaxParkedBytes;
  std::size_t page_bytes = kMaxParkedBytesPerPage;
};

class ParkedAnswers {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // `random` stands in for the kernel's random bytes (tests); none: the
  // kernel's. With `sessions` (which outlive the store), an answer for a page
  // whose session has ended is not parked: nobody would come for it, and it
  // would hold its bytes until it expired.
  explicit ParkedAnswers(ParkingBounds bounds = {}, RandomSource random = nullptr,
                         const calls::PageSessions* sessions = nullptr);

  // Parks `bytes` for one take by `origin`, on behalf of `page`; the token to
  // take them by. Fails with a text that names the bound it would pass, when
  // the page has gone, or when no token can be made; the bytes are left in
  // `bytes` then.
  Result<std::string> park(std::string& bytes, const std::string& origin, const calls::PageRef& page, TimePoint now);
  // The bytes parked under `token`, once, when `origin` is the one they were
  // parked for and they have not expired; none otherwise. A wrong origin
  // leaves them for the right one.
  std::optional<std::string> take(std::string_view token, std::string_view origin, TimePoint now);
  // Drops what was parked for `page`: its session has ended.
  void end_session(const calls::PageRef& page);
  // Drops what is past its time, taken or not.
  void drop_expired(TimePoint now);
  // The bytes parked now, expired or not.
  std::size_t parked_bytes() const;

 private:
  struct Parked {
    std::string bytes, origin;
    calls::PageRef page;
    TimePoint until;
  };

  void drop_expired_locked(TimePoint now);

  const ParkingBounds bounds_;
  const RandomSource random_;
  const calls::PageSessions* const sessions_;
  mutable std::mutex mutex_;
  std::map<std::string, Parked, std::less<>> parked_;  // by token; guarded by mutex_
  std::size_t parked_bytes_ = 0;                       // guarded by mutex_
};

}  // namespace zorva::shell::transport
