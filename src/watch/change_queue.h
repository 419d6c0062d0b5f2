#pragma once
// The unbounded FIFO between a watcher's handler (the notification thread)
// and the watcher thread. A burst is buffered whole; memory is its only cost.

#include <condition_variable>
#include <deque>
#include <mutex>

#include "watch/change.h"

namespace zorva::watch {

class ChangeQueue {
 public:
  void push(WatchItem item) {
    {
      std::lock_guard lock(mutex_);
      items_.push_back(std::move(item));
    }
    ready_.notify_one();
  }

  // Blocks until an item arrives. The sending end lives in the watcher, which
  // the receiving thread owns, so the queue never closes while anyone waits.
  WatchItem pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !items_.empty(); });
    WatchItem item = std::move(items_.front());
    items_.pop_front();
    return item;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<WatchItem> items_;
};

}  // namespace zorva::watch
