#pragma once
// The change-notification service, as watch_directory uses it. One backend
// per platform: inotify on Linux (inotify_watcher.cpp); a macOS backend would
// feed FSEvents callbacks through fsevents::translate() (fsevents_translate.h).
//
// Every backend is recursive (folders that exist now and that appear later),
// item-level (files as well as folders) and immediate (no latency, batching
// or merging). Paths in records are absolute, under the watched real path.

#include <functional>
#include <memory>
#include <string_view>

#include "common/error.h"
#include "watch/change.h"

namespace zorva::watch {

// Called on the service's own notification thread, one item at a time.
using WatchHandler = std::function<void(WatchItem)>;

class Watcher {
 public:
  virtual ~Watcher() = default;  // stops every watch and the notification thread
  // Starts a recursive watch. Fails with the watch error texts:
  //   "No path was found. about [path]"   missing path or registration failed
  //   the system error text               the real path cannot be resolved
  //   "OS file watch limit reached. about [...]"
  virtual Result<void> watch_recursive(std::string_view path) = 0;
};

// Throws std::system_error when the notification thread cannot be started.
Result<std::unique_ptr<Watcher>> make_watcher(WatchHandler handler);

}  // namespace zorva::watch
