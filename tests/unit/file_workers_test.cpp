/*
 * Checks that jobs posted under one page name run one at a time, in order and off the calling
 * thread, and that a quick job runs in place only while that page has nothing pending. The jobs
 * record what they did in variables on the test's stack, and a promise set by the last job tells
 * the test when to compare them.
 */
#include "shell/file_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace zorva::shell {
namespace {

using namespace std::chrono_literals;

TEST(FileWorkers, APagesJobsRunOneAtATimeInOrderOffTheCallingThread) {
  FileWorkers workers;
  std::mutex mutex;
  std::vector<int> order;
  std::promise<void> done;
  const auto here = std::this_thread::get_id();
  std::atomic<bool> off_thread = true;
  for (int i = 0; i < 50; ++i)
    workers.post("page", [&, i] {
      if (std::this_thread::get_id() == here) off_thread = false;
      // Jobs 0, 10, 20, 30 and 40 sleep, so if job 11 could run beside job 10 it would most likely
      // be recorded first.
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
  workers.run_or_post("idle page", [&](bool) { ran_on = std::this_thread::get_id(); });
  EXPECT_EQ(ran_on, here) << "nothing pending: it runs at once";

  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::vector<std::string> order;
  std::mutex mutex;
  std::promise<void> done;
  // Held until the test releases it, so this job is certain to be pending when the quick one
  // arrives.
  workers.post("busy page", [&] {
    released.wait();
    std::lock_guard lock(mutex);
    order.push_back("slow");
  });
  workers.run_or_post("busy page", [&](bool) {
    {
      std::lock_guard lock(mutex);
      order.push_back("quick");
    }
    done.set_value();  // once the lock is let go, as above
  });
  {
    std::lock_guard lock(mutex);
    // Nothing slow can be recorded before the release, so an entry here could only come from the
    // quick job running too early.
    EXPECT_TRUE(order.empty()) << "the quick job waits behind the pending one";
  }
  release.set_value();
  ASSERT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_EQ(order, (std::vector<std::string>{"slow", "quick"}));
}

}  // namespace
}  // namespace zorva::shell
