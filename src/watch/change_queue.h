#pragma once
// The unbounded FIFO between a watcher's handler (the notification thread)
// and the watcher thread. A burst is buffered whole; memory is its only cost.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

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

  // Blocks until an item arrives; nullopt once the queue is closed and empty.
  std::optional<WatchItem> pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !items_.empty() || closed_; });
    if (items_.empty()) return std::nullopt;
    WatchItem item = std::move(items_.front());
    items_.pop_front();
    return item;
  }

  // The sending end is gone: pop() drains what is left, then reports the end.
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<WatchItem> items_;
  bool closed_ = false;
};

}  // namespace zorva::watch
