#include "files/folder_flusher.h"

#include <pthread.h>
#include <fcntl.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "files/io.h"

namespace zorva::files {
namespace {

// More than this many folders waiting: the save flushes its own, as it waits
// for the disk anyway.
constexpr std::size_t kMostWaiting = 256;

struct Waiting {
  UniqueFd folder;
  FolderKey key;
  std::unique_ptr<SaveInFlight> counted;  // a quit waits for the flush
};

class Flusher {
 public:
  void post(int at, FolderKey key) {
    std::unique_lock lock(mutex_);
    for (const Waiting& waiting : queue_)
      if (waiting.key == key) return;  // flushed once for both
    lock.unlock();
    UniqueFd folder(io().openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return;
    lock.lock();
    if (queue_.size() >= kMostWaiting) {
      lock.unlock();
      (void)io().fsync(folder.get());
      return;
    }
    if (!started_) {
      try {
        std::thread(&Flusher::run, this).detach();  // lives as long as the process
        started_ = true;
      } catch (const std::system_error&) {
        lock.unlock();
        (void)io().fsync(folder.get());  // no thread to be had: here and now
        return;
      }
    }
    queue_.push_back({std::move(folder), key, std::make_unique<SaveInFlight>()});
    ready_.notify_one();
  }

 private:
  void run() {
    pthread_setname_np(pthread_self(), "folder-flusher");
    std::unique_lock lock(mutex_);
    for (;;) {
      ready_.wait(lock, [&] { return !queue_.empty(); });
      // The saves that follow within a moment join this flush; a quit does
      // not wait for them.
      lock.unlock();
      if (!saves_ending()) std::this_thread::sleep_for(kGather);
      lock.lock();
      std::deque<Waiting> batch = std::exchange(queue_, {});
      lock.unlock();
      for (Waiting& next : batch) (void)io().fsync(next.folder.get());
      batch.clear();  // closed and uncounted before the lock is taken again
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Waiting> queue_;
  bool started_ = false;
};

Flusher& flusher() {
  static Flusher* the = new Flusher;  // never destroyed: its thread runs until the process ends
  return *the;
}

}  // namespace

void flush_folder_soon(int folder, FolderKey key) { flusher().post(folder, key); }

}  // namespace zorva::files
