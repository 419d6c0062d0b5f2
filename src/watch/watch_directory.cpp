#include "watch/watch_directory.h"

#include <pthread.h>

#include <cstdio>
#include <memory>
#include <system_error>
#include <thread>

#include "watch/change_queue.h"
#include "watch/watcher.h"

namespace zorva::watch {
namespace {

// Owns the watcher (and so the watch) until the process ends.
[[noreturn]] void watcher_loop([[maybe_unused]] std::unique_ptr<Watcher> watcher,
                               std::shared_ptr<ChangeQueue> queue, ipc::AppHandle app) {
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

Result<void> watch_directory(const ipc::AppHandle& app, std::string_view path) {
  // A thread the system refuses fails this watch only: ending the process
  // would take the user's unsaved page state with it.
  try {
    auto queue = std::make_shared<ChangeQueue>();
    // The queue's lock serialises the service's deliveries.
    auto watcher = make_watcher([queue](WatchItem item) { queue->push(std::move(item)); });
    if (!watcher) return std::unexpected(watcher.error());
    if (auto watching = (*watcher)->watch_recursive(path); !watching) return watching;
    // On failure the thread's arguments, the watcher among them, are destroyed,
    // which stops the watch.
    std::thread(watcher_loop, std::move(*watcher), queue, app).detach();
  } catch (const std::system_error&) {
    return fail("failed to spawn thread");
  }
  return {};
}

}  // namespace zorva::watch
