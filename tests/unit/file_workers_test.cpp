#include "shell/file_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

namespace zorva::shell {
namespace {

using namespace std::chrono_literals;

const calls::PageRef kPage{"main", 1};

// The file workers' threads of this process, by the name they give themselves.
int worker_threads() {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == "file-worker") ++count;
  }
  return count;
}

TEST(FileWorkers, APagesJobsRunOneAtATimeInOrderOffTheCallingThread) {
  FileWorkers workers;
  std::mutex mutex;
  std::vector<int> order;
  std::promise<void> done;
  const auto here = std::this_thread::get_id();
  std::atomic<bool> off_thread = true;
  for (int i = 0; i < 50; ++i)
    workers.post(kPage, [&, i] {
      if (std::this_thread::get_id() == here) off_thread = false;
      if (i % 10 == 0) std::this_thread::sleep_for(2ms);  // a slow one must not be overtaken
      {
        std::lock_guard lock(mutex);
        order.push_back(i);
      }
      // Only once the lock is let go: the test's stack, mutex and all, ends
      // as soon as it hears this.
      if (i == 49) done.set_value();
    });
  ASSERT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
  std::vector<int> expected(50);
  for (int i = 0; i < 50; ++i) expected[i] = i;
  EXPECT_EQ(order, expected);
  EXPECT_TRUE(off_thread);
}

TEST(FileWorkers, AQuickJobRunsInPlaceOnlyWhenNothingOfItsPageIsPending) {
  FileWorkers workers;
  const auto here = std::this_thread::get_id();
  std::thread::id ran_on;
  workers.run_or_post({"idle", 1}, [&](bool) { ran_on = std::this_thread::get_id(); });
  EXPECT_EQ(ran_on, here) << "nothing pending: it runs at once";

  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::vector<std::string> order;
  std::mutex mutex;
  std::promise<void> done;
  workers.post({"busy", 1}, [&] {
    released.wait();
    std::lock_guard lock(mutex);
    order.push_back("slow");
  });
  workers.run_or_post({"busy", 1}, [&](bool) {
    {
      std::lock_guard lock(mutex);
      order.push_back("quick");
    }
    done.set_value();  // once the lock is let go, as above
  });
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(order.empty()) << "the quick job waits behind the pending one";
  }
  release.set_value();
  ASSERT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_EQ(order, (std::vector<std::string>{"slow", "quick"}));
}

// A reloaded page's call does not wait behind the document before it: each
// document has its worker.
TEST(FileWorkers, ADocumentsWorkHoldsUpNoOtherDocument) {
  FileWorkers workers;
  std::promise<void> release, next_ran;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> old_done;
  workers.post({"main", 1}, [&] {
    released.wait();
    old_done.set_value();
  });
  EXPECT_TRUE(workers.post({"main", 2}, [&] { next_ran.set_value(); })) << "the next document's worker was idle";
  EXPECT_EQ(next_ran.get_future().wait_for(10s), std::future_status::ready)
      << "the next document's job waited behind the old one's";
  release.set_value();
  EXPECT_EQ(old_done.get_future().wait_for(10s), std::future_status::ready);
}

// Workers end once idle a while, whatever number of documents came and went,
// and a later job of the same document still runs.
TEST(FileWorkers, IdleWorkersEndAndALaterJobStillRuns) {
  const int before = worker_threads();
  FileWorkers workers(20ms);
  for (std::uint64_t document = 1; document <= 20; ++document) {
    std::promise<void> ran;
    workers.post({"main", document}, [&] { ran.set_value(); });
    ASSERT_EQ(ran.get_future().wait_for(10s), std::future_status::ready);
  }
  for (int i = 0; i < 500 && worker_threads() > before; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(worker_threads(), before) << "idle workers stayed";
  std::promise<void> again;
  workers.run_or_post({"main", 20}, [&](bool in_place) {
    EXPECT_TRUE(in_place) << "an ended worker has nothing pending";
    again.set_value();
  });
  std::promise<void> posted;
  workers.post({"main", 20}, [&] { posted.set_value(); });
  EXPECT_EQ(posted.get_future().wait_for(10s), std::future_status::ready);
}

// A job posted just as its worker gives up waiting still runs: the worker's
// end and the post are decided under one lock, so no job is left with a
// worker that has gone.
TEST(FileWorkers, AJobPostedAsItsWorkerEndsStillRuns) {
  FileWorkers workers(1ms);
  for (int i = 0; i < 2000; ++i) {
    std::promise<void> ran;
    workers.post(kPage, [&] { ran.set_value(); });
    ASSERT_EQ(ran.get_future().wait_for(5s), std::future_status::ready) << "job " << i << " was lost";
    std::this_thread::sleep_for(std::chrono::microseconds(900 + (i % 5) * 50));  // about as long as the worker waits
  }
}

}  // namespace
}  // namespace zorva::shell
