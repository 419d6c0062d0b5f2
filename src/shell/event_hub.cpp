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

void EventHub::listen(const std::string& webview, const std::string& event) { ++listeners_[webview][event]; }

void EventHub::unlisten(const std::string& webview, const std::string& event) {
  const auto page = listeners_.find(webview);
  if (page == listeners_.end()) return;
  const auto entry = page->second.find(event);
  if (entry != page->second.end() && --entry->second <= 0) page->second.erase(entry);
}

void EventHub::forget_webview(const std::string& webview) { listeners_.erase(webview); }

std::vector<std::pair<std::string, std::string>> EventHub::drain() {
  std::vector<Pending> batch_items;
  {
    std::lock_guard lock(mutex_);
    batch_items.swap(pending_);
  }
  std::vector<std::pair<std::string, std::string>> scripts;
  for (const auto& [webview, events] : listeners_) {
    std::string batch;
    for (const Pending& item : batch_items) {
      if (!item.target.empty() && item.target != webview) continue;
      if (!events.contains(item.event)) continue;
      batch += batch.empty() ? "[" : ",";
      batch += '[';
      json::append_string(batch, item.event);
      batch += ',';
      batch += item.payload_json;
      batch += ']';
    }
    if (batch.empty()) continue;
    batch += ']';
    // The batch goes in as one JSON string that the page parses: payloads
    // reach listeners exactly as JSON.parse gives them. Pasted in as an
    // object literal, a "__proto__" member would set the prototype instead.
    std::string script = std::string(kPageHook) + ".deliver(";
    json::append_string(script, batch);
    script += ");";
    scripts.emplace_back(webview, std::move(script));
  }
  return scripts;
}

}  // namespace zorva::shell
