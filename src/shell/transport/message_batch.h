#pragma once
// Calls a page makes in one turn of its event loop travel together: one
// script message, one reply. The message is "<origin>\n*batch\n<count>\n"
// and then "<command>\n<JSON arguments>\n" for each call; the reply holds
// each call's answer (protocol.h) on a line of its own, in call order. Each
// call is routed, checked and answered as if it had come alone.
//
// A slow answer (a dialog waiting on the user) must not hold the others: the
// batch is replied to when every answer is in, or when a while has passed in
// which none came (a batch of file calls that the worker is getting through
// is not cut short, nor one whose calls wait behind earlier batches that are
// being answered). An answer missing then is "w<token>" on its line;
// the page's transport asks for it with "<origin>\n*await\n<token>", whose
// reply is that answer once it comes.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/router.h"
#include "shell/transport/parking.h"
#include "shell/transport/call_limits.h"
#include "shell/transport/protocol.h"

namespace zorva::shell::transport {

inline constexpr std::string_view kBatchCommand = "*batch";
inline constexpr std::string_view kAwaitCommand = "*await";

using ReplyTo = std::move_only_function<void(std::string)>;

// Answers that came after their batch was replied to, kept until the page's
// transport asks for them, for the page session that made the call only;
// what a session held goes when it ends. Any thread.
class LateAnswers {
 public:
  // A place for one answer of `page` at `origin`; its token.
  std::string hold(const calls::PageRef& page, const std::string& origin);
  void answer(const std::string& token, std::string text);
  // Replies with the answer held for `token` once it is there; refuses a
  // token of another page session or origin.
  void await(const std::string& token, const calls::PageRef& page, const std::string& origin, ReplyTo reply);
  // Everything held for a page session that has ended; a reply waiting for
  // one of its answers is dropped unanswered (nobody is there for it).
  void end_session(const calls::PageRef& page);
  std::size_t held() const;

  // Answers that batches of these pages have had so far: a batch none of
  // whose calls has answered yet is behind others that are being answered
  // while this count grows.
  void count_batch_answer() { batch_answers_.fetch_add(1, std::memory_order_relaxed); }
  std::uint64_t batch_answers() const { return batch_answers_.load(std::memory_order_relaxed); }

 private:
  struct Slot {
    calls::PageRef page;
    std::string origin;
    std::optional<std::string> text;
    ReplyTo reply;
  };
  mutable std::mutex mutex_;
  std::map<std::string, Slot, std::less<>> slots_;
  std::uint64_t next_ = 1;
  std::atomic<std::uint64_t> batch_answers_ = 0;
};

// One batch being answered. Any thread.
class Batch {
 public:
  // The batch keeps `late` alive: an answer may come after the transport that
  // made the batch has gone (a dialog or a file command ending at exit).
  Batch(std::size_t count, std::shared_ptr<LateAnswers> late, calls::PageRef page, std::string origin, ReplyTo reply);
  void answer(std::size_t index, std::string text);
  // The deadline: replies now, with a token for every answer not yet in.
  void expire();
  bool replied() const;
  // The backend's timer, every deadline's length: replies (expire()) when no
  // answer came since the last tick, unless none of its calls has answered
  // yet while calls made before them are still being answered (a flood of
  // file calls, queued on one worker, reaches the later batches last); true
  // once the batch is replied to.
  bool tick();
  // Called once every call is routed: what answered while routing is not news at the first tick.
  void routed();

 private:
  void reply_locked_out(std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  std::vector<std::optional<std::string>> answers_;
  std::vector<std::string> late_tokens_;  // by call, once the batch is replied to
  std::size_t remaining_;
  bool replied_ = false;
  std::size_t remaining_at_tick_;
  std::uint64_t answers_elsewhere_at_tick_ = 0;  // late_.batch_answers() then
  const std::shared_ptr<LateAnswers> late_;
  const calls::PageRef page_;
  const std::string origin_;
  ReplyTo reply_;
};

// Routes every call of a batch message from `page`; `calls` is
// the text after "<origin>\n*batch\n". `reply` gets the batch's reply once,
// on any thread. A malformed batch, or one of more than kMostCallsInABatch
// calls, is answered with one failure line. The caller arms the deadline
// with the returned batch (none when it was refused).
std::shared_ptr<Batch> serve_message_batch(Router& router, AnswerParking* parking, const calls::PageRef& page,
                                           const std::string& origin, std::string_view calls, Base64 base64,
                                           std::shared_ptr<LateAnswers> late, ReplyTo reply);

}  // namespace zorva::shell::transport
