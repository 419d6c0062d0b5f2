#pragma once
// What a window does when the process that renders its page ends (a crash,
// running out of memory, killed): reload the page in place, unless it ended
// again soon after the last such reload, when the user decides (Reload or
// Quit) rather than watch it loop. Plain logic; main thread.

#include <chrono>
#include <optional>
#include <string>

namespace zorva::shell {

// Why the page's process ended, as the reloaded page is told.
enum class PageEnd { crashed, exceeded_memory, ended };

// "crashed", "exceeded-memory", "ended": the value of the reloaded
// document's `window.__ZORVA_RECOVERED_FROM__`.
std::string_view page_end_name(PageEnd end);

// The script the reloaded document runs at its start, before the page's own.
std::string recovered_marker_script(PageEnd end);

class CrashRecovery {
 public:
  using Clock = std::chrono::steady_clock;
  // An end this soon after the last reload for one asks the user.
  static constexpr std::chrono::seconds kTooSoon{30};

  enum class Action { reload, ask };
  // The page's process ended at `now`: what to do.
  Action ended(Clock::time_point now);
  // The page was reloaded after an end, at `now`.
  void reloaded(Clock::time_point now) { last_reload_ = now; }

 private:
  std::optional<Clock::time_point> last_reload_;
};

}  // namespace zorva::shell
