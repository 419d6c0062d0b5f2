#pragma once
// Where commands that touch the file system run: one worker thread per page,
// which runs that page's file calls one at a time in the order they arrived
// (so their answers leave in that order too), while the main thread goes on
// drawing and answering everything else. Any thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace zorva::shell {

class FileWorkers {
 public:
  using Job = std::function<void()>;
  // Runs `job` on the worker of `page` after every job posted for it before.
  // A page's worker starts with its first job and lives until the process ends.
  // True when the worker had nothing else queued or running: the job starts
  // at once.
  bool post(std::string_view page, Job job);
  // Runs `job` here and now when the page's worker has nothing queued or
  // running (so no earlier call of the page can be overtaken), else posts it;
  // the job is told which (`in_place`). For quick jobs only: the caller's
  // thread waits for it, so one that finds it must touch the disk posts the
  // rest of its work to the page's worker.
  void run_or_post(std::string_view page, std::function<void(bool in_place)> job);

 private:
  struct Worker {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Job> jobs;
    bool busy = false;  // a job is running on the worker
  };
  static void run(std::shared_ptr<Worker> worker);

  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Worker>, std::less<>> workers_;
};

}  // namespace zorva::shell
