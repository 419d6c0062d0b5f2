#pragma once
// The life of a page's document. Each document a window commits is a page
// session of its own, named by a PageRef; the session ends when the window
// commits the next document, when the page's process ends, and when the
// window closes. What a page holds on the native side (handles, dialogs,
// listeners, parked answers, menu bars) is kept under its PageRef and goes
// when that session ends, through the one list of on_end() callbacks; a call
// carries the PageRef it was made from, so that work finishing after its
// document ended lands nowhere. Any thread.

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zorva::ipc {

// The failure of work for a document that has ended meanwhile.
inline constexpr const char* kPageEnded = "the page that asked has gone";

struct PageRef {
  std::string window;          // the window's label
  std::uint64_t document = 0;  // the shell's serial of the document; 0: none
  auto operator<=>(const PageRef&) const = default;
};

class PageSessions {
 public:
  // The window has committed a new document: the one before ends first.
  PageRef begin(std::string_view window);
  // The window's document has ended (its process ended, the window closed).
  void end(std::string_view window);
  // The document the window shows now (document 0 when none).
  PageRef current(std::string_view window) const;
  bool is_current(const PageRef& page) const;
  // Called for each session that ends, in the order subscribed, on the
  // thread that ends it (the main thread, in the application).
  void on_end(std::function<void(const PageRef&)> ended);

 private:
  mutable std::mutex mutex_;
  std::uint64_t next_document_ = 1;                            // guarded by mutex_
  std::map<std::string, std::uint64_t, std::less<>> current_;  // guarded by mutex_
  std::vector<std::function<void(const PageRef&)>> on_end_;    // subscribed before any session ends
};

}  // namespace zorva::ipc
