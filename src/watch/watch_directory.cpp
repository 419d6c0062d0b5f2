#include "watch/watch_directory.h"

#include <cstdio>

namespace zorva::watch {

WatchHandle::~WatchHandle() {
  if (id_ == 0) return;
  if (auto watcher = shared_watcher()) (*watcher)->unwatch(id_);
}

Result<WatchHandle> watch_directory(const calls::AppHandle& app, std::string_view path) {
  auto watcher = shared_watcher();
  if (!watcher) return std::unexpected(watcher.error());
  // Runs on the service's thread; handing the event to the app only queues it.
  auto id = (*watcher)->watch_recursive(path, [app](WatchItem item) {
    if (const auto* record = std::get_if<ChangeRecord>(&item)) {
      (void)app.emit(kFsChangeEvent, fs_change_payload(*record));  // a lost emission is not retried
    } else {
      const std::string line = "Watch error: " + error_text(std::get<WatchError>(item)) + "\n";
      std::fputs(line.c_str(), stderr);
    }
  });
  if (!id) return std::unexpected(id.error());
  return WatchHandle(*id);
}

}  // namespace zorva::watch
