#pragma once
// The life of a page's document. Each document a window commits is a page
// session of its own, named by a PageRef; the session ends when the window
// commits the next document, when the page's process ends, and when the
// window closes. This is the one record of which sessions live: the stores of
// what a page holds (resources, listeners, dialogs, parked answers, menus)
// are ended by the shell's core as each session ends (shell/core), and ask
// here whether a session still lives. A call carries the PageRef it was made
// from, so that work finishing after its document ended lands nowhere. Any
// thread.

#include <compare>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zorva::calls {

// The failure of work for a document that has ended meanwhile.
inline constexpr const char* kPageEnded = "the page that asked has gone";

struct PageRef {
  std::string window;          // the window's label
  std::uint64_t document = 0;  // the shell's serial of the document; 0: none
  auto operator<=>(const PageRef&) const = default;
};

class PageSessions {
 public:
  // The window has committed a new document; the caller has ended the one before.
  PageRef begin(std::string_view window);
  // The window's document has ended; which it was, if it had one.
  std::optional<PageRef> end(std::string_view window);
  // The document the window shows now (document 0 when none).
  PageRef current(std::string_view window) const;
  bool is_current(const PageRef& page) const;

 private:
  mutable std::mutex mutex_;
  std::uint64_t next_document_ = 1;                            // guarded by mutex_
  std::map<std::string, std::uint64_t, std::less<>> current_;  // guarded by mutex_
};

}  // namespace zorva::calls
