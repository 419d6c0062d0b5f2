// The heap's free pages go back once the work before them is done: one trim
// after a burst of work, again after later work, never from a trimmer that
// is gone. The trims are counted; the main loop runs under a deadline.

#include "shell/linux/heap_trim.h"

#include <gtest/gtest.h>

#include <memory>

namespace zorva::shell::linux {
namespace {

using namespace std::chrono_literals;

// Runs the default main loop until `done` holds, or a few seconds have passed.
template <class Done>
bool run_until(Done done) {
  const gint64 until = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < until) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return done();
}

TEST(HeapTrim, ABurstOfWorkIsOneTrimAfterIt) {
  int trims = 0;
  HeapTrim trim(20ms, [&] { ++trims; });
  for (int i = 0; i < 5; ++i) trim.soon();
  EXPECT_EQ(trims, 0) << "trimmed before the wait";
  ASSERT_TRUE(run_until([&] { return trims > 0; }));
  // A later timer of the same wait has fired: nothing else was pending.
  bool later = false;
  HeapTrim witness(20ms, [&] { later = true; });
  witness.soon();
  ASSERT_TRUE(run_until([&] { return later; }));
  EXPECT_EQ(trims, 1);
}

TEST(HeapTrim, LaterWorkTrimsAgain) {
  int trims = 0;
  HeapTrim trim(10ms, [&] { ++trims; });
  for (int round = 1; round <= 3; ++round) {
    trim.soon();
    ASSERT_TRUE(run_until([&] { return trims == round; })) << "round " << round;
  }
}

TEST(HeapTrim, ATrimmerThatIsGoneNeverTrims) {
  int trims = 0;
  auto trim = std::make_unique<HeapTrim>(10ms, [&] { ++trims; });
  trim->soon();
  trim.reset();
  // A timer started after it, with the same wait, fires after it would have.
  bool later = false;
  HeapTrim witness(10ms, [&] { later = true; });
  witness.soon();
  ASSERT_TRUE(run_until([&] { return later; }));
  EXPECT_EQ(trims, 0);
}

}  // namespace
}  // namespace zorva::shell::linux
