#pragma once
// Where commands that touch the file system run: one worker thread per page
// document, which runs that document's file calls one at a time in the order
// they arrived (so their answers leave in that order too), while the main
// thread goes on drawing and answering everything else. A document's worker
// holds up no other: a reloaded page's first call never waits behind the
// last document's work. A worker with nothing to do ends after a while, so
// workers do not pile up as documents come and go. Any thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "calls/page_session.h"

namespace zorva::shell {

// A page that makes file calls one after another sends the next a few
// hundred microseconds after the last one's answer: a worker looks for more
// work this long before it sleeps, so that call is not held while a sleeping
// thread is woken (tens of microseconds, more on a busy or virtual machine).
inline constexpr std::chrono::microseconds kLookForMoreWork{300};

class FileWorkers {
 public:
  using Job = std::function<void()>;
  // `idle`: how long a worker waits for more work before it ends.
  explicit FileWorkers(std::chrono::milliseconds idle = std::chrono::seconds(30)) : idle_(idle) {}

  // Runs `job` on the worker of `page` after every job posted for it before.
  // True when the worker had nothing else queued or running: the job starts
  // at once.
  bool post(const calls::PageRef& page, Job job);
  // Runs `job` here and now when the page's worker has nothing queued or
  // running (so no earlier call of the page can be overtaken), else posts it;
  // the job is told which (`in_place`). For quick jobs only: the caller's
  // thread waits for it, so one that finds it must touch the disk posts the
  // rest of its work to the page's worker.
  void run_or_post(const calls::PageRef& page, std::function<void(bool in_place)> job);

 private:
  struct Worker {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Job> jobs;
    std::atomic<std::size_t> queued = 0;  // jobs.size(), read without the lock while looking for work
    bool busy = false;                    // a job is running on the worker
    bool ended = false;  // its thread has gone: the next job starts another
  };
  static void run(std::shared_ptr<Worker> worker, std::chrono::milliseconds idle);

  std::chrono::milliseconds idle_;
  std::mutex mutex_;  // taken before any worker's
  std::map<calls::PageRef, std::shared_ptr<Worker>> workers_;
};

}  // namespace zorva::shell
