#pragma once
// The change-notification service, as watch_directory uses it. One backend
// per platform: inotify on Linux (inotify_watcher.cpp); a macOS backend would
// feed FSEvents callbacks through fsevents::translate() (fsevents_translate.h).
//
// One service serves every watch of the process: one kernel instance and one
// notification thread, however many watches there are. Every watch is
// recursive (folders that exist now and that appear later), item-level (files
// as well as folders) and immediate (no latency, batching or merging). Paths
// in records are absolute, under the watched real path. When the watched path
// itself is moved or removed, that is reported and the watch ends: nothing is
// ever reported under a name that no longer exists.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "common/error.h"
#include "watch/change.h"

namespace zorva::watch {

// Called on the service's notification thread, one item at a time, with no
// lock of the service held.
using WatchHandler = std::function<void(WatchItem)>;

using WatchId = std::uint64_t;

class Watcher {
 public:
  virtual ~Watcher() = default;  // stops every watch and the notification thread
  // Starts a recursive watch that reports to `handler`. Fails with the watch
  // error texts:
  //   "No path was found. about [path]"   missing path or registration failed
  //   the system error text               the real path cannot be resolved
  //   "OS file watch limit reached. about [...]"
  virtual Result<WatchId> watch_recursive(std::string_view path, WatchHandler handler) = 0;
  // Ends a watch and gives back the kernel watches no other watch needs. A
  // watch that has ended already is no error. Any thread but the handler's.
  virtual void unwatch(WatchId id) = 0;
};

// The process's one service, started by the first call. Fails with "failed
// to spawn thread" when its thread cannot be started (a later call tries
// again), or with the system's text when no kernel instance can be had.
Result<Watcher*> shared_watcher();

}  // namespace zorva::watch
