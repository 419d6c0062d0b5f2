#include "files/folder_flusher.h"

#include <pthread.h>
#include <sys/stat.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "files/io.h"
#include "files/temporary_records.h"

namespace zorva::files {
namespace {

// More than this many folders waiting: the save flushes its own, as it waits
// for the disk anyway.
constexpr std::size_t kMostWaiting = 256;

struct Waiting {
  UniqueFd folder;
  dev_t device;
  ino_t inode;
  std::unique_ptr<SaveInFlight> counted;  // a quit waits for the flush
};

class Flusher {
 public:
  void post(UniqueFd folder) {
    struct stat info {};
    if (io().fstat(folder.get(), &info) != 0) return;
    std::unique_lock lock(mutex_);
    for (const Waiting& waiting : queue_)
      if (waiting.device == info.st_dev && waiting.inode == info.st_ino) return;  // flushed once for both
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
    queue_.push_back({std::move(folder), info.st_dev, info.st_ino, std::make_unique<SaveInFlight>()});
    ready_.notify_one();
  }

 private:
  void run() {
    pthread_setname_np(pthread_self(), "folder-flusher");
    std::unique_lock lock(mutex_);
    for (;;) {
      ready_.wait(lock, [&] { return !queue_.empty(); });
      Waiting next = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      (void)io().fsync(next.folder.get());
      next = {};  // closed and uncounted before the lock is taken again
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

void flush_folder_soon(UniqueFd folder) {
  if (folder) flusher().post(std::move(folder));
}

}  // namespace zorva::files
