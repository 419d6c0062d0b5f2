#pragma once
// Named events to the page. Any thread may emit; the main loop hands every
// pending event to the pages that listen for it, in order, one script per page
// per wake-up (one evaluate call per event is ~8x slower under bursts).

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ipc/app_handle.h"

namespace zorva::shell {

class EventHub final : public ipc::EventSink {
 public:
  // `wake` is called (from any thread) when the queue goes from empty to
  // non-empty; it must arrange for drain() to run on the main thread. The
  // platform sets it before its main loop runs.
  void set_wake(std::function<void()> wake);

  Result<void> emit(std::string_view event, std::string payload_json) override;
  Result<void> emit_to(std::string_view target, std::string_view event,
                       std::string payload_json) override;

  // Main thread only: the listeners each page has registered.
  void listen(const std::string& webview, const std::string& event);
  void unlisten(const std::string& webview, const std::string& event);
  // A new document replaces the old one's listeners.
  void forget_webview(const std::string& webview);

  // Main thread only: takes every pending event and returns, per web view with
  // a listener, the one script that delivers that web view's share.
  std::vector<std::pair<std::string, std::string>> drain();

 private:
  struct Pending {
    std::string target;  // empty: every listener
    std::string event;
    std::string payload_json;
  };

  std::mutex mutex_;
  std::function<void()> wake_;    // guarded by mutex_
  std::vector<Pending> pending_;  // guarded by mutex_
  std::map<std::string, std::map<std::string, int, std::less<>>, std::less<>> listeners_;
};

// Event names are limited to letters, digits, '-', '/', ':' and '_'.
bool is_valid_event_name(std::string_view name);

// The page-side hook, as script text (the transport's internal, non-global object).
inline constexpr std::string_view kPageHook = "window[Symbol.for('zorva.ipc')]";

}  // namespace zorva::shell
