#include "shell/file_workers.h"

#include <pthread.h>

#include <thread>

namespace zorva::shell {

bool FileWorkers::post(const calls::PageRef& page, Job job) {
  std::lock_guard lock(mutex_);
  for (auto found = workers_.find(page);;) {
    if (found == workers_.end()) {
      // Those whose threads have gone are forgotten as a new one starts.
      std::erase_if(workers_, [](const auto& entry) {
        std::lock_guard worker_lock(entry.second->mutex);
        return entry.second->ended;
      });
      found = workers_.emplace(page, std::make_shared<Worker>()).first;
      // Detached: it ends by itself once it has been idle a while.
      std::thread(run, found->second, idle_).detach();
    }
    Worker& worker = *found->second;
    std::unique_lock worker_lock(worker.mutex);
    // Whether its thread has gone is read under the lock it ends under, so a
    // job is never left to a worker that will not run it.
    if (worker.ended) {
      worker_lock.unlock();
      workers_.erase(found);
      found = workers_.end();
      continue;
    }
    const bool idle = !worker.busy && worker.jobs.empty();
    worker.jobs.push_back(std::move(job));
    worker.queued.store(worker.jobs.size(), std::memory_order_release);
    worker_lock.unlock();
    worker.ready.notify_one();
    return idle;
  }
}

void FileWorkers::run_or_post(const calls::PageRef& page, std::function<void(bool in_place)> job) {
  bool idle = true;
  {
    std::lock_guard lock(mutex_);
    if (const auto found = workers_.find(page); found != workers_.end()) {
      std::lock_guard worker_lock(found->second->mutex);
      idle = found->second->ended || (!found->second->busy && found->second->jobs.empty());
    }
  }
  // Jobs are posted from the calling thread only: an idle worker stays idle
  // until this one has run.
  if (idle) return job(true);
  post(page, [job = std::move(job)] { job(false); });
}

void FileWorkers::run(std::shared_ptr<Worker> worker, std::chrono::milliseconds idle) {
  pthread_setname_np(pthread_self(), "file-worker");
  for (;;) {
    Job job;
    const auto look_until = std::chrono::steady_clock::now() + kLookForMoreWork;
    while (worker->queued.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < look_until)
      std::this_thread::yield();
    {
      std::unique_lock lock(worker->mutex);
      if (!worker->ready.wait_for(lock, idle, [&] { return !worker->jobs.empty(); })) {
        // Decided under the worker's lock: a job posted from now on finds
        // it ended and starts another worker.
        worker->ended = true;
        return;
      }
      job = std::move(worker->jobs.front());
      worker->jobs.pop_front();
      worker->queued.store(worker->jobs.size(), std::memory_order_release);
      worker->busy = true;
    }
    job();  // dispatch answers every call itself, exceptions included
    std::lock_guard lock(worker->mutex);
    worker->busy = false;
  }
}

}  // namespace zorva::shell
