/*
 * Answers many page calls with one reply, a line for each call in the order they came. Once a tick
 * finds that answers have stopped coming, each missing one is replaced by "w" and a token, and its
 * text travels through LateAnswers, where the answer and the page's await may arrive in either
 * order. A Batch may take the LateAnswers lock while holding its own, never the reverse. Replies
 * are called with neither lock held.
 */
#include "shell/transport/message_batch.h"

#include <charconv>

#include "shell/transport/message_call.h"

namespace zorva::shell::transport {
namespace {

// An answer on a line of its own. Every kind is JSON or base64, where a raw
// line break can only stand between JSON tokens: a space means the same.
std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

}  // namespace

std::string LateAnswers::hold(const calls::PageRef& page, const std::string& origin) {
  std::lock_guard lock(mutex_);
  std::string token = std::to_string(next_++);
  // A slot starts with neither text nor reply: whichever comes first is stored, and the other one
  // takes the slot away.
  slots_.emplace(token, Slot{page, origin, std::nullopt, nullptr});
  return token;
}

void LateAnswers::answer(const std::string& token, std::string text) {
  ReplyTo reply;
  {
    std::lock_guard lock(mutex_);
    const auto found = slots_.find(token);
    if (found == slots_.end()) return;  // its page has gone
    if (!found->second.reply) {
      found->second.text = std::move(text);
      return;
    }
    // Taken out and erased under the lock, so the reply runs once; called after it, so a reply
    // that comes back into LateAnswers cannot deadlock.
    reply = std::move(found->second.reply);
    slots_.erase(found);
  }
  reply(std::move(text));
}

void LateAnswers::await(const std::string& token, const calls::PageRef& page, const std::string& origin,
                        ReplyTo reply) {
  std::string text;
  {
    std::lock_guard lock(mutex_);
    const auto found = slots_.find(token);
    // An unknown or already collected token, another page or origin, and a second await all get
    // the same error, and the slot stays as it was for its rightful waiter.
    if (found == slots_.end() || found->second.page != page || found->second.origin != origin || found->second.reply) {
      text = "e\"no answer is waiting for this page under that token\"";
    } else if (!found->second.text) {
      found->second.reply = std::move(reply);
      return;
    } else {
      text = std::move(*found->second.text);
      slots_.erase(found);
    }
  }
  reply(std::move(text));
}

void LateAnswers::end_session(const calls::PageRef& page) {
  std::vector<ReplyTo> dropped;  // dropped outside the lock: an engine reply may do work as it goes
  // Locked after `dropped` is declared, so the lock is released before the replies are destroyed.
  std::lock_guard lock(mutex_);
  for (auto at = slots_.begin(); at != slots_.end();) {
    if (at->second.page != page) {
      ++at;
      continue;
    }
    if (at->second.reply) dropped.push_back(std::move(at->second.reply));
    at = slots_.erase(at);
  }
}

std::size_t LateAnswers::held() const {
  std::lock_guard lock(mutex_);
  return slots_.size();
}

Batch::Batch(std::size_t count, std::shared_ptr<LateAnswers> late, calls::PageRef page, std::string origin,
             ReplyTo reply)
    : answers_(count),
      late_tokens_(count),
      remaining_(count),
      remaining_at_tick_(count),
      late_(std::move(late)),
      page_(std::move(page)),
      origin_(std::move(origin)),
      reply_(std::move(reply)) {}

// Each index must be answered once: a second answer would count remaining_ down too far, and the
// reply would go out with a slot still empty.
void Batch::answer(std::size_t index, std::string text) {
  // Late answers count too: they show other batches that work is still moving.
  late_->count_batch_answer();
  std::unique_lock lock(mutex_);
  if (replied_) {
    const std::string token = late_tokens_[index];
    lock.unlock();
    late_->answer(token, one_line(std::move(text)));
    return;
  }
  answers_[index] = one_line(std::move(text));
  if (--remaining_ == 0) reply_locked_out(lock);
}

void Batch::expire() {
  std::unique_lock lock(mutex_);
  if (replied_) return;
  for (std::size_t i = 0; i < answers_.size(); ++i) {
    if (answers_[i]) continue;
    // Held under the batch's lock, so an answer arriving now waits until its token exists. With
    // only the second of three calls answered, the reply reads "w7", that answer, "w8".
    late_tokens_[i] = late_->hold(page_, origin_);
    answers_[i] = "w" + late_tokens_[i];
  }
  reply_locked_out(lock);
}

void Batch::routed() {
  std::lock_guard lock(mutex_);
  // Answers given while routing are left out, so the first tick measures only what came after it.
  remaining_at_tick_ = remaining_;
  answers_elsewhere_at_tick_ = late_->batch_answers();
}

// True means the batch has replied and needs no more ticks. Of 4 calls, a tick that finds 3 left
// waits on; the next one, still finding 3, expires the batch even if others got answers. With all
// 4 left, an answer elsewhere buys another tick.
bool Batch::tick() {
  {
    std::lock_guard lock(mutex_);
    if (replied_) return true;
    const bool came = std::exchange(remaining_at_tick_, remaining_) != remaining_;
    const std::uint64_t elsewhere = late_->batch_answers();
    const bool came_elsewhere = std::exchange(answers_elsewhere_at_tick_, elsewhere) != elsewhere;
    const bool none_yet = remaining_ == answers_.size();
    if (came || (none_yet && came_elsewhere)) return false;  // still coming in, or still behind others that are
  }
  // The last answer may slip in between the two locks; expire then sees replied_ and does nothing.
  expire();
  return true;
}

bool Batch::replied() const {
  std::lock_guard lock(mutex_);
  return replied_;
}

// Entered with the lock held and every slot filled; returns with it released.
void Batch::reply_locked_out(std::unique_lock<std::mutex>& lock) {
  replied_ = true;
  std::string whole;
  for (const auto& answer : answers_) {
    whole += *answer;
    whole += '\n';
  }
  answers_.clear();  // a late answer goes to its token from now on
  answers_.shrink_to_fit();
  ReplyTo reply = std::move(reply_);
  lock.unlock();
  reply(std::move(whole));
}

std::shared_ptr<Batch> serve_message_batch(Router& router, AnswerParking* parking, const calls::PageRef& page,
                                           const std::string& origin, std::string_view calls, Base64 base64,
                                           std::shared_ptr<LateAnswers> late, ReplyTo reply) {
  // `why` goes into the JSON string unescaped, so it must hold no quotes or backslashes. The null
  // result tells the caller that the reply was already used.
  const auto refuse = [&reply](std::string_view why) {
    reply("e\"" + std::string(why) + "\"\n");
    return nullptr;
  };
  const std::size_t header = calls.find('\n');
  std::size_t count = 0;
  const auto [end, error] = std::from_chars(calls.data(), calls.data() + std::min(header, calls.size()), count);
  // The missing line break is tested first, as `header` is no valid offset then. The number must
  // fill its line: "2" passes, "2x" and "0" do not.
  if (header == std::string_view::npos || error != std::errc() || end != calls.data() + header || count == 0)
    return refuse("not a batch of page calls");
  // Checked before the reserve, so a huge count allocates nothing.
  if (count > kMostCallsInABatch)
    return refuse("a batch holds at most " + std::to_string(kMostCallsInABatch) + " calls");
  calls.remove_prefix(header + 1);
  // Every call is read before any runs: a malformed batch runs none.
  std::vector<std::pair<std::string_view, std::string_view>> parsed;
  parsed.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t name_end = calls.find('\n');
    const std::size_t json_end = name_end == std::string_view::npos ? name_end : calls.find('\n', name_end + 1);
    if (json_end == std::string_view::npos) return refuse("not a batch of page calls");
    // These are views into the message, whose text has to stay alive until the calls are routed.
    parsed.emplace_back(calls.substr(0, name_end), calls.substr(name_end + 1, json_end - name_end - 1));
    calls.remove_prefix(json_end + 1);
  }
  if (!calls.empty()) return refuse("not a batch of page calls");

  // Each responder shares the batch, which keeps it alive for answers that come after its reply.
  auto batch = std::make_shared<Batch>(count, std::move(late), page, origin, std::move(reply));
  for (std::size_t i = 0; i < count; ++i)
    (void)router.route(message_call(origin, parsed[i].first, parsed[i].second, page, parking, base64,
                                    [batch, i](std::string text) { batch->answer(i, std::move(text)); }));
  batch->routed();
  return batch;
}

}  // namespace zorva::shell::transport
