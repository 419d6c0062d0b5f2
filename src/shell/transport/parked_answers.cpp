/*
 * Keeps large answers in a map by random token until they are taken, dropped with their page's
 * session or found past their lifetime. One mutex guards the map and the byte total, and whatever
 * adds or removes an entry adjusts the total under the same lock, so the two agree. No timer runs
 * here: park and take sweep out expired answers first, and drop_expired does that sweep on
 * request.
 */
#include "shell/transport/parked_answers.h"

namespace zorva::shell::transport {

namespace {

// Rounds up: 1 byte reads as 1 MiB, and 1048577 bytes as 2 MiB.
std::string mib(std::size_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB"; }

}  // namespace

ParkedAnswers::ParkedAnswers(ParkingBounds bounds, RandomSource random, const calls::PageSessions* sessions)
    : bounds_(bounds), random_(random), sessions_(sessions) {}

Result<std::string> ParkedAnswers::park(std::string& bytes, const std::string& origin, const calls::PageRef& page,
                                        TimePoint now) {
  // 24 bytes: a token no one on this machine can guess within its lifetime.
  auto token_made = random_ ? random_hex(24, random_) : random_hex(24);
  if (!token_made) return fail("no token could be made for a large answer: " + token_made.error().text);
  std::lock_guard lock(mutex_);
  // Asked under this store's lock: a session ends in the sessions before its
  // answers are dropped here, so one still current now is dropped by its end.
  if (sessions_ && !sessions_->is_current(page)) return fail(calls::kPageEnded);
  // Swept before the counting, so that expired answers do not use up the bounds.
  drop_expired_locked(now);
  std::size_t page_bytes = 0;
  for (const auto& [held_token, held] : parked_)
    if (held.page == page) page_bytes += held.bytes.size();
  // With the default 256 MiB and 200 MiB waiting, 56 MiB more still fits and 57 MiB fails. A page
  // with nothing waiting passes whatever the size, but can still fail the bound on all pages
  // below.
  if (page_bytes > 0 && page_bytes + bytes.size() > bounds_.page_bytes)
    return fail("the page has not fetched its earlier large answers: " + mib(page_bytes) + " of them wait, and this " +
                mib(bytes.size()) + " more would pass the most one page may leave waiting (" + mib(bounds_.page_bytes) +
                "); this answer was dropped");
  if (parked_bytes_ > 0 && parked_bytes_ + bytes.size() > bounds_.all_bytes)
    return fail("large answers not yet fetched already hold " + mib(parked_bytes_) + ", and this " + mib(bytes.size()) +
                " more would pass the most all pages may leave waiting (" + mib(bounds_.all_bytes) +
                "); this answer was dropped");
  // Counted before the move on the next line, after which the size of bytes can no longer be
  // relied on.
  parked_bytes_ += bytes.size();
  parked_[*token_made] = {std::move(bytes), origin, page, now + bounds_.lifetime};
  return std::move(*token_made);
}

std::optional<std::string> ParkedAnswers::take(std::string_view token, std::string_view origin, TimePoint now) {
  std::lock_guard lock(mutex_);
  drop_expired_locked(now);
  const auto it = parked_.find(token);
  // An unknown token, an expired one and a wrong origin all give the same empty result.
  if (it == parked_.end() || it->second.origin != origin) return std::nullopt;
  std::string bytes = std::move(it->second.bytes);
  parked_bytes_ -= bytes.size();
  parked_.erase(it);
  return bytes;
}

void ParkedAnswers::end_session(const calls::PageRef& page) {
  std::lock_guard lock(mutex_);
  // The predicate also lowers the total, which works because erase_if applies it once to each
  // entry.
  std::erase_if(parked_, [&](const auto& entry) {
    if (entry.second.page != page) return false;
    parked_bytes_ -= entry.second.bytes.size();
    return true;
  });
}

void ParkedAnswers::drop_expired(TimePoint now) {
  std::lock_guard lock(mutex_);
  drop_expired_locked(now);
}

std::size_t ParkedAnswers::parked_bytes() const {
  std::lock_guard lock(mutex_);
  return parked_bytes_;
}

// An answer is still there at the very moment its lifetime ends.
void ParkedAnswers::drop_expired_locked(TimePoint now) {
  // The caller holds mutex_ already; locking it again here on the same thread would be undefined.
  std::erase_if(parked_, [&](const auto& entry) {
    if (entry.second.until >= now) return false;
    parked_bytes_ -= entry.second.bytes.size();
    return true;
  });
}

}  // namespace zorva::shell::transport
