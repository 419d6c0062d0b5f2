/*
 * Carries named events from emitters on any thread to the pages that listen for them. An emission
 * goes into a shared pending list under the mutex and wakes the main loop, where drain() moves it
 * into the queue of each listening page and builds at most one script per page. Once the page has
 * run its script, delivered() frees that page for the next one and wakes the loop again if more is
 * queued. A shared byte count follows payloads without an overflow record through these stages,
 * and emission is refused when it would pass the limit.
 */
#include "shell/core/event_hub.h"

#include <algorithm>
#include <cctype>

#include "calls/json_writer.h"

namespace zorva::shell::core {

bool is_valid_event_name(std::string_view name) {
  // The parameter is unsigned char because std::isalnum is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  return !name.empty() && std::ranges::all_of(name, [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

namespace {

Error not_taking(std::string_view event) {
  return Error{"the page is not taking events: " + std::to_string(EventHub::kMaxQueuedBytes >> 20) +
               " MiB of them already wait for it, the most that may; `" + std::string(event) + "` was not sent"};
}

}  // namespace

std::string adopt_document_script(const calls::PageRef& page) {
  // A document of another origin has no hook, and hears nothing.
  return std::string(kPageHook) + "?.adopt(" + std::to_string(page.document) + ");";
}

// Reserves nothing: another thread may emit between this answer and the caller's own emit, which
// can then still be refused.
Result<void> EventHub::has_room(std::string_view event, std::size_t bytes) const {
  std::lock_guard lock(mutex_);
  if (overflow_records_.contains(event) || kept_bytes_ + bytes <= kMaxQueuedBytes) return {};
  return std::unexpected(not_taking(event));
}

Result<void> EventHub::emit(std::string_view event, std::string payload_json) {
  return emit_to({}, event, std::move(payload_json));
}

Result<void> EventHub::emit_to(std::string_view target, std::string_view event, std::string payload_json) {
  if (!is_valid_event_name(event)) return fail("invalid event name `" + std::string(event) + "`");
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    if (!overflow_records_.contains(event)) {
      // Tested before anything is counted or stored, so a refused event leaves the hub unchanged.
      if (kept_bytes_ + payload_json.size() > kMaxQueuedBytes) return std::unexpected(not_taking(event));
      kept_bytes_ += payload_json.size();
    }
    // Only the first event after a drain wakes the loop; later ones join the same drain. The
    // callback is copied here and called after the lock is released, so it may call back into the
    // hub without deadlocking.
    if (pending_.empty()) wake = wake_;
    pending_.push_back({std::string(target), std::string(event), std::move(payload_json)});
  }
  if (wake) wake();
  return {};
}

void EventHub::release_kept(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  kept_bytes_ -= std::min(bytes, kept_bytes_);
}

void EventHub::set_wake(std::function<void()> wake) {
  bool waiting;
  {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
    waiting = !pending_.empty() && wake_;
  }
  if (waiting) wake_();  // events that came before anyone could be woken
}

void EventHub::listen(const calls::PageRef& page, const std::string& event) { ++pages_[page].listeners[event]; }

void EventHub::unlisten(const calls::PageRef& ref, const std::string& event) {
  const auto page = pages_.find(ref);
  if (page == pages_.end()) return;
  const auto entry = page->second.listeners.find(event);
  // Listeners are counted per event name, so a page that listened twice still hears the event
  // after one unlisten.
  if (entry != page->second.listeners.end() && --entry->second <= 0) page->second.listeners.erase(entry);
}

void EventHub::end_session(const calls::PageRef& ref) {
  const auto page = pages_.find(ref);
  if (page == pages_.end()) return;
  // Releases the delivery in flight too; a delivered() that arrives later finds no page and
  // releases nothing twice.
  release_kept(page->second.kept_bytes + page->second.kept_bytes_in_flight);
  pages_.erase(page);
}

void EventHub::set_overflow_record(std::string event, std::string payload_json) {
  std::lock_guard lock(mutex_);
  overflow_records_[std::move(event)] = std::move(payload_json);
}

void EventHub::enqueue(Page& page, const Pending& item, const std::string* record) {
  const std::string* payload = &item.payload_json;
  if (record && page.batch_bytes + payload->size() > kMaxQueuedBytes) {
    // The flag stays set until a drain empties the page's queue, so repeated overflows of one
    // event add a single record.
    if (std::exchange(page.overflowed[item.event], true)) return;  // its record is queued already
    payload = record;
  }
  Queued queued{"[", record ? 0 : payload->size()};
  json::append_string(queued.member, item.event);
  queued.member += ',';
  queued.member += *payload;
  queued.member += ']';
  page.kept_bytes += queued.kept;
  page.batch_bytes += queued.member.size();
  page.batch.push_back(std::move(queued));
}

std::vector<std::pair<calls::PageRef, std::string>> EventHub::drain() {
  std::vector<Pending> batch_items;
  std::vector<const std::string*> records;  // each item's overflow record, if it has one
  {
    std::lock_guard lock(mutex_);
    batch_items.swap(pending_);
    for (const Pending& item : batch_items) {
      const auto record = overflow_records_.find(item.event);
      // These pointers are used after the lock is released: map nodes do not move, and records are
      // set only on the main thread, where this runs.
      records.push_back(record == overflow_records_.end() ? nullptr : &record->second);
    }
  }
  // Kept bytes were counted once at emission; they are counted again for each
  // page that queues them, and the emission's count goes.
  std::size_t emitted_kept = 0, queued_kept = 0;
  for (std::size_t i = 0; i < batch_items.size(); ++i)
    if (!records[i]) emitted_kept += batch_items[i].payload_json.size();
  std::vector<std::pair<calls::PageRef, std::string>> scripts;
  for (auto& [ref, page] : pages_) {
    const std::size_t before = page.kept_bytes;
    for (std::size_t i = 0; i < batch_items.size(); ++i) {
      const Pending& item = batch_items[i];
      if (!item.target.empty() && item.target != ref.window) continue;
      if (!page.listeners.contains(item.event)) continue;
      enqueue(page, item, records[i]);
    }
    queued_kept += page.kept_bytes - before;
    // A page still running its last script has already queued the new events above; they wait for
    // a drain after delivered().
    if (page.in_flight || page.batch.empty()) continue;
    std::string list = "[";
    std::size_t kept = 0;
    while (!page.batch.empty() &&
           (list.size() == 1 || list.size() + page.batch.front().member.size() < kMaxDeliveryBytes)) {
      Queued& next = page.batch.front();
      if (list.size() > 1) list += ',';
      list += next.member;
      kept += next.kept;
      page.batch_bytes -= next.member.size();
      page.batch.pop_front();
    }
    list += ']';
    // The list goes in as one JSON string that the page parses: payloads
    // reach listeners exactly as JSON.parse gives them. Pasted in as an
    // object literal, a "__proto__" member would set the prototype instead.
    std::string script = std::string(kPageHook) + ".deliver(" + std::to_string(ref.document) + ',';
    json::append_string(script, list);
    script += ");";
    // Once all that waited is on its way, an overflow may queue its record again.
    if (page.batch.empty()) page.overflowed.clear();
    page.kept_bytes -= kept;
    page.kept_bytes_in_flight = kept;
    page.in_flight = true;
    scripts.emplace_back(ref, std::move(script));
  }
  {
    std::lock_guard lock(mutex_);
    // Adjusts the current count instead of overwriting it, since other threads may have emitted
    // during the loop. A 100-byte payload queued by three pages turns its 100 into 300; with no
    // listener it drops to 0.
    kept_bytes_ = kept_bytes_ + queued_kept - std::min(emitted_kept, kept_bytes_ + queued_kept);
  }
  return scripts;
}

void EventHub::delivered(const calls::PageRef& ref) {
  const auto page = pages_.find(ref);
  if (page == pages_.end()) return;
  page->second.in_flight = false;
  release_kept(std::exchange(page->second.kept_bytes_in_flight, 0));
  // What queued during the delivery has already left the pending list, so without this wake-up it
  // would sit until some later emission.
  if (page->second.batch.empty()) return;
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    wake = wake_;
  }
  if (wake) wake();  // the next delivery takes what queued meanwhile
}

}  // namespace zorva::shell::core
