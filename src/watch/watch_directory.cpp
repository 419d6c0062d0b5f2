#include "watch/watch_directory.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <thread>

#include "watch/change_queue.h"
#include "watch/watcher.h"

namespace zorva::watch {
namespace {

// Owns the watcher (and so the watch) until the process ends.
[[noreturn]] void watcher_loop([[maybe_unused]] std::unique_ptr<Watcher> watcher,
                               std::shared_ptr<ChangeQueue> queue, shell::AppHandle app) {
  pthread_setname_np(pthread_self(), "zorva-watcher");
  for (;;) {
    const WatchItem item = queue->pop();
    if (const auto* record = std::get_if<ChangeRecord>(&item)) {
      (void)app.emit(kFsChangeEvent, fs_change_payload(*record));  // a lost emission is not retried
    } else {
      const std::string line = "Watch error: " + error_text(std::get<WatchError>(item)) + "\n";
      std::fputs(line.c_str(), stderr);
    }
  }
}

}  // namespace

Result<void> watch_directory(const shell::AppHandle& app, std::string_view path) {
  auto queue = std::make_shared<ChangeQueue>();
  // The queue's lock serialises the service's deliveries.
  auto watcher = make_watcher([queue](WatchItem item) { queue->push(std::move(item)); });
  if (!watcher) return std::unexpected(watcher.error());
  if (auto watching = (*watcher)->watch_recursive(path); !watching) return watching;
  try {
    std::thread(watcher_loop, std::move(*watcher), queue, app).detach();
  } catch (const std::system_error&) {
    std::fputs("failed to spawn thread\n", stderr);
    std::exit(101);
  }
  return {};
}

}  // namespace zorva::watch
