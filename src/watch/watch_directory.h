#pragma once
#include <string_view>
#include <utility>

#include "common/error.h"
#include "calls/app_handle.h"
#include "watch/watcher.h"

namespace zorva::watch {

// A running watch; ending it (destroying the handle) ends the watch and gives
// back its kernel resources. Move-only.
class WatchHandle {
 public:
  explicit WatchHandle(WatchId id) : id_(id) {}
  WatchHandle(WatchHandle&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  WatchHandle& operator=(WatchHandle&&) = delete;
  WatchHandle(const WatchHandle&) = delete;
  ~WatchHandle();

  // Lets the watch run until the process ends (a caller with no page whose
  // lifetime it could follow).
  void keep_until_exit() { id_ = 0; }

 private:
  WatchId id_;
};

// Starts a recursive watch of `path` that emits "fs-change" with an
// FsChangeEvent payload for every change record, and writes
// "Watch error: ..." to standard error for every later watch error. Every
// watch shares the process's one change-notification service. On failure
// nothing is left behind; when the service's thread cannot be started the
// failure is "failed to spawn thread".
Result<WatchHandle> watch_directory(const calls::AppHandle& app, std::string_view path);

inline constexpr std::string_view kFsChangeEvent = "fs-change";

}  // namespace zorva::watch
