/*
 * Collects events from any thread and turns them into one script per page. emit_to queues under
 * the mutex and wakes the main loop; drain takes the queue, adds each event to the batch of the
 * pages that listen for it and returns the scripts. Each script must be followed by a call to
 * delivered, since a page with one in flight is given no other and its batch grows meanwhile. The
 * pages' state is used without the lock, so it belongs to the main thread.
 */
#include "shell/event_hub.h"

#include <algorithm>
#include <cctype>

#include "ipc/json_writer.h"

namespace zorva::shell {

bool is_valid_event_name(std::string_view name) {
  return !name.empty() && std::ranges::all_of(name, [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

Result<void> EventHub::emit(std::string_view event, std::string payload_json) {
  return emit_to({}, event, std::move(payload_json));
}

Result<void> EventHub::emit_to(std::string_view target, std::string_view event, std::string payload_json) {
  if (!is_valid_event_name(event)) return fail("invalid event name `" + std::string(event) + "`");
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    // Only the event that finds the queue empty wakes the loop; those after it go with the same
    // drain. The callback is copied here and called after the lock is released, so it may call
    // back into the hub without a deadlock.
    if (pending_.empty()) wake = wake_;
    pending_.push_back({std::string(target), std::string(event), std::move(payload_json)});
  }
  if (wake) wake();
  return {};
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

// Registrations are counted: after listening twice to an event, a page still gets it until it has
// unlistened twice.
void EventHub::listen(const std::string& webview, const std::string& event) { ++pages_[webview].listeners[event]; }

void EventHub::unlisten(const std::string& webview, const std::string& event) {
  const auto page = pages_.find(webview);
  if (page == pages_.end()) return;
  const auto entry = page->second.listeners.find(event);
  if (entry != page->second.listeners.end() && --entry->second <= 0) page->second.listeners.erase(entry);
}

// What was queued or in flight belonged to the old document.
void EventHub::forget_webview(const std::string& webview) { pages_.erase(webview); }

void EventHub::set_overflow_record(std::string event, std::string payload_json) {
  overflow_records_[std::move(event)] = std::move(payload_json);
}

void EventHub::enqueue(Page& page, const Pending& item) {
  const std::string* payload = &item.payload_json;
  const auto record = overflow_records_.find(item.event);
  // Only events with an overflow record are held to the limit; others are queued whatever their
  // size. The first event past it is replaced by its record, and later ones of that name that
  // would also pass it are dropped until the batch is sent.
  if (record != overflow_records_.end() && page.batch.size() + payload->size() > kMaxQueuedBytes) {
    if (std::exchange(page.overflowed[item.event], true)) return;  // its record is queued already
    payload = &record->second;
  }
  if (!page.batch.empty()) page.batch += ',';
  page.batch += '[';
  json::append_string(page.batch, item.event);
  page.batch += ',';
  page.batch += *payload;
  page.batch += ']';
}

std::vector<std::pair<std::string, std::string>> EventHub::drain() {
  std::vector<Pending> batch_items;
  {
    std::lock_guard lock(mutex_);
    // Leaves the queue empty, so the next emit wakes the loop again, and keeps the lock off while
    // the scripts are built.
    batch_items.swap(pending_);
  }
  std::vector<std::pair<std::string, std::string>> scripts;
  for (auto& [webview, page] : pages_) {
    for (const Pending& item : batch_items) {
      if (!item.target.empty() && item.target != webview) continue;
      // An event nobody on the page listens for now is not kept for a later listener.
      if (!page.listeners.contains(item.event)) continue;
      enqueue(page, item);
    }
    if (page.in_flight || page.batch.empty()) continue;
    // The batch goes in as one JSON string that the page parses: payloads
    // reach listeners exactly as JSON.parse gives them. Pasted in as an
    // object literal, a "__proto__" member would set the prototype instead.
    std::string script = std::string(kPageHook) + ".deliver(";
    // Events "a" with payload 1 and "b" with payload 2 make the text [["a",1],["b",2]].
    json::append_string(script, "[" + page.batch + "]");
    script += ");";
    page.batch.clear();
    page.overflowed.clear();
    page.in_flight = true;
    scripts.emplace_back(webview, std::move(script));
  }
  return scripts;
}

void EventHub::delivered(const std::string& webview) {
  const auto page = pages_.find(webview);
  // The page may have been forgotten while its script ran.
  if (page == pages_.end()) return;
  page->second.in_flight = false;
  if (page->second.batch.empty()) return;
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    wake = wake_;
  }
  if (wake) wake();  // the next delivery takes what queued meanwhile
}

}  // namespace zorva::shell
