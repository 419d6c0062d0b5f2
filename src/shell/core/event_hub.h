#pragma once
// Named events to the page. Any thread may emit; the main loop hands every
// pending event to the pages that listen for it, in order, one script per page
// per wake-up (one evaluate call per event is ~8x slower under bursts).
//
// Flow control: a page has at most one delivery in flight; what comes
// meanwhile waits in the page's queue and goes as the next script once the
// page has run the last one, at most kMaxDeliveryBytes a script. A queue holds at most kMaxQueuedBytes of
// payloads: past that, an event with an overflow record (fs-change: an
// "Other" change, as the kernel reports its own overflow) is not queued, and
// the queue gets that record once instead, so a page that cannot keep up
// learns that it missed events rather than the shell's memory growing.
// Events without such a record are never dropped: while kMaxQueuedBytes of
// them wait (queued, or in a delivery the page has not run yet), emitting
// another fails with a clear error, so the emitter learns it.

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "calls/app_handle.h"
#include "calls/page_session.h"

namespace zorva::shell::core {

class EventHub final : public calls::EventSink {
 public:
  // `wake` is called (from any thread) when the queue goes from empty to
  // non-empty; it must arrange for drain() to run on the main thread. The
  // platform sets it before its main loop runs.
  void set_wake(std::function<void()> wake);

  Result<void> emit(std::string_view event, std::string payload_json) override;
  Result<void> emit_to(std::string_view target, std::string_view event, std::string payload_json) override;
  // Whether a payload of `bytes` would still be taken now: the same refusal
  // as emit's, for a caller that can weigh a payload before it makes it.
  Result<void> has_room(std::string_view event, std::size_t bytes) const;

  // Main thread only: the listeners each page session has registered. An
  // event emitted to a window reaches the listeners of its sessions.
  void listen(const calls::PageRef& page, const std::string& event);
  void unlisten(const calls::PageRef& page, const std::string& event);
  // The session has ended: its listeners go, and what was queued or in
  // flight for it with them.
  void end_session(const calls::PageRef& page);

  // Main thread only: takes every pending event into the queues of the page
  // sessions that listen for it, and returns, per session with no delivery in
  // flight and a non-empty queue, the one script that delivers its queue. The
  // platform calls delivered() once the page has run it.
  std::vector<std::pair<calls::PageRef, std::string>> drain();
  void delivered(const calls::PageRef& page);

  static constexpr std::size_t kMaxQueuedBytes = 16u << 20;
  // One delivery holds at most this much (one event at least): a backlog goes
  // in several scripts, each a short stop for the main thread and the page.
  static constexpr std::size_t kMaxDeliveryBytes = 1u << 20;
  // Main thread only: `event` may be dropped from a full queue, which then
  // gets `payload_json` once in its place.
  void set_overflow_record(std::string event, std::string payload_json);

 private:
  struct Pending {
    std::string target;  // empty: every listener
    std::string event;
    std::string payload_json;
  };
  struct Queued {
    std::string member;    // "[<event>,<payload>]", a member of the delivered list
    std::size_t kept = 0;  // its payload's bytes, unless it has an overflow record
  };
  struct Page {
    std::map<std::string, int, std::less<>> listeners;
    std::deque<Queued> batch;  // the queued events, in order
    std::size_t batch_bytes = 0;
    bool in_flight = false;
    std::map<std::string, bool, std::less<>> overflowed;  // an overflow record is queued
    std::size_t kept_bytes = 0;                           // of events without a record, in `batch`
    std::size_t kept_bytes_in_flight = 0;                 // the same, in the delivery in flight
  };
  void release_kept(std::size_t bytes);
  // `record`: the event's overflow record, if it has one.
  void enqueue(Page& page, const Pending& item, const std::string* record);

  mutable std::mutex mutex_;
  std::function<void()> wake_;    // guarded by mutex_
  std::vector<Pending> pending_;  // guarded by mutex_
  std::map<calls::PageRef, Page> pages_;
  std::map<std::string, std::string, std::less<>> overflow_records_;  // guarded by mutex_
  std::size_t kept_bytes_ = 0;  // events without a record that wait anywhere; guarded by mutex_
};

// Event names are limited to letters, digits, '-', '/', ':' and '_'.
bool is_valid_event_name(std::string_view name);

// The page-side hook, as script text (the transport's internal, non-global object).
inline constexpr std::string_view kPageHook = "window[Symbol.for('zorva.ipc')]";

// Tells a document that has just committed which session it is: each batch
// names its session, and a document runs only its own (the engine may run a
// script sent for the last document in the next one, before the shell has
// heard that it committed).
std::string adopt_document_script(const calls::PageRef& page);

}  // namespace zorva::shell::core
