#pragma once
// Large byte answers are not carried in the call's own answer: the engine
// passes a custom-scheme response or a script-message reply through this
// process in small pieces, which for megabytes costs about twice a loopback
// fetch. They are parked where the page fetches them once, and the answer
// only says where.

#include <cstddef>
#include <string>

#include "common/error.h"
#include "calls/call.h"

namespace zorva::shell::transport {

// Byte answers of at least this size are parked on the fetch path; on the
// script-message path, from the second size in a batch, which carries bytes
// as base64 text, and from the third in a reply of its own, which carries
// them as they are: past it the reply's copies (into the engine's message,
// then the page's buffer) would hold the main thread and the page too long,
// and the fetch streams them instead.
inline constexpr std::size_t kParkFromBytes = std::size_t{1} << 20;
inline constexpr std::size_t kParkFromBytesInMessages = 64 * 1024;
inline constexpr std::size_t kParkFromBytesInALoneReply = std::size_t{16} << 20;

// Where the platform parks answers.
class AnswerParking {
 public:
  virtual ~AnswerParking() = default;
  // Parks `bytes` for one fetch by `page`, of `origin`; the URL to fetch.
  // Fails with a text that names a bound it would pass (the bytes are left in
  // `bytes` then). What is parked for a page goes when its session ends.
  virtual Result<std::string> park(std::string& bytes, const std::string& origin, const calls::PageRef& page) = 0;
};

// A successful byte answer of at least `threshold` bytes is parked (when there
// is somewhere to park it and the caller has an origin); the answer then only
// tells the page where to fetch it, as JSON {url, list}. Whether it was
// parked; an answer past the parking's bounds becomes a failure that names
// them, since sent whole it would cost several times its size here and hold
// the main thread while it is copied.
bool park_if_large(AnswerParking* parking, const std::string& origin, const calls::PageRef& page, calls::Answer& answer,
                   std::size_t threshold = kParkFromBytes);

}  // namespace zorva::shell::transport
