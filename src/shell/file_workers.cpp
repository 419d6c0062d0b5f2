#include "shell/file_workers.h"

#include <pthread.h>

#include <thread>

namespace zorva::shell {

bool FileWorkers::post(std::string_view page, Job job) {
  std::shared_ptr<Worker> worker;
  {
    std::lock_guard lock(mutex_);
    auto found = workers_.find(page);
    if (found == workers_.end()) {
      found = workers_.emplace(std::string(page), std::make_shared<Worker>()).first;
      // Detached: it waits for work until the process ends.
      std::thread(run, found->second).detach();
    }
    worker = found->second;
  }
  bool idle = false;
  {
    std::lock_guard lock(worker->mutex);
    idle = !worker->busy && worker->jobs.empty();
    worker->jobs.push_back(std::move(job));
  }
  worker->ready.notify_one();
  return idle;
}

void FileWorkers::run_or_post(std::string_view page, std::function<void(bool in_place)> job) {
  bool idle = true;
  {
    std::lock_guard lock(mutex_);
    if (const auto found = workers_.find(page); found != workers_.end()) {
      std::lock_guard worker_lock(found->second->mutex);
      idle = !found->second->busy && found->second->jobs.empty();
    }
  }
  // Jobs are posted from the calling thread only: an idle worker stays idle
  // until this one has run.
  if (idle) return job(true);
  post(page, [job = std::move(job)] { job(false); });
}

void FileWorkers::run(std::shared_ptr<Worker> worker) {
  pthread_setname_np(pthread_self(), "file-worker");
  for (;;) {
    Job job;
    {
      std::unique_lock lock(worker->mutex);
      worker->ready.wait(lock, [&] { return !worker->jobs.empty(); });
      job = std::move(worker->jobs.front());
      worker->jobs.pop_front();
      worker->busy = true;
    }
    job();  // dispatch answers every call itself, exceptions included
    std::lock_guard lock(worker->mutex);
    worker->busy = false;
  }
}

}  // namespace zorva::shell
