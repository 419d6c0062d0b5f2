/*
 * Picks between reloading a page and asking the user after its process ends, and writes the script
 * that tells the reloaded document why.
 */
#include "shell/crash_recovery.h"

#include "calls/json_writer.h"

namespace zorva::shell {

std::string_view page_end_name(PageEnd end) {
  switch (end) {
    case PageEnd::crashed: return "crashed";
    case PageEnd::exceeded_memory: return "exceeded-memory";
    case PageEnd::ended: break;
  }
  return "ended";
}

std::string recovered_marker_script(PageEnd end) {
  return "window.__ZORVA_RECOVERED_FROM__ = " + json::quoted(page_end_name(end)) + ";";
}

CrashRecovery::Action CrashRecovery::ended(Clock::time_point now) {
  // Before any reload the answer is to reload; 29 seconds after one it is to ask, and at exactly
  // 30 to reload again.
  if (last_reload_ && now - *last_reload_ < kTooSoon) return Action::ask;
  return Action::reload;
}

}  // namespace zorva::shell
