/*
 * Runs watch_directory on real folders and checks what comes out of it. A sink stores each emitted
 * event as one line, the event name, a space and the payload, and tests compare counts of equal
 * lines. Emits may come from another thread, so the sink's mutex guards the list and its condition
 * variable wakes a waiting test. The tests that count threads and descriptors, or give up root
 * under a task limit, do so in a child and compare the text it returns.
 */
#include "watch/watch_directory.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "support/as_user.h"
#include "support/temp_dir.h"

namespace zorva::watch {
namespace {

using namespace std::chrono_literals;

// Records the events a watch emits, from whatever thread they come.
class RecordingSink final : public calls::EventSink {
 public:
  // Reports success each time, so a watch in these tests meets no failed emit.
  Result<void> emit(std::string_view event, std::string payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back(std::string(event) + " " + payload);
    changed_.notify_all();
    return {};
  }
  // The target is dropped, so an event addressed to one receiver is counted like one sent to all.
  Result<void> emit_to(std::string_view, std::string_view event, std::string payload) override {
    return emit(event, std::move(payload));
  }
  // Shows that no surplus event came: unlike wait_for_count, which returns once enough lines are
  // there, this waits out the settle time first.
  std::size_t count(const std::string& line, std::chrono::milliseconds settle) {
    std::unique_lock lock(mutex_);
    // The predicate is never true, so the wait lasts the full time despite notifications, and the
    // lock is free meanwhile for emit to add late events.
    changed_.wait_for(lock, settle, [] { return false; });
    return static_cast<std::size_t>(std::count(events_.begin(), events_.end(), line));
  }
  // True once at least n equal lines are stored, which may already be so on entry; false after
  // five seconds without them.
  bool wait_for_count(const std::string& line, std::size_t n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 5s,
                             [&] { return std::count(events_.begin(), events_.end(), line) >= std::ptrdiff_t(n); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

TEST(WatchDirectory, TwoWatchesOfOneFolderReportEveryChangeTwice) {
  test::TempDir dir;
  // The expected payloads carry the resolved path although the watch is given the folder as it
  // stands, so a temporary folder behind a link still matches.
  const std::string real = std::filesystem::canonical(dir.path()).string();
  auto sink = std::make_shared<RecordingSink>();
  const calls::AppHandle app(sink);
  auto first = watch_directory(app, dir.path());
  auto second = watch_directory(app, dir.path());
  ASSERT_TRUE(first && second);
  test::write_text(dir / "a.md", "");
  // The raw string needs the delimiter j because the text itself holds )" after Create(File, which
  // would end a plain one.
  const std::string line = R"j(fs-change {"kind":"Create(File)","paths":[")j" + real + R"(/a.md"]})";
  // Two steps prove exactly two: the first waits for both reports, the second leaves 200 ms for a
  // third to show up.
  EXPECT_TRUE(sink->wait_for_count(line, 2));
  EXPECT_EQ(sink->count(line, 200ms), 2u);
  // Ending one watch leaves the other.
  { const WatchHandle ended = std::move(*first); }
  // The first handle was moved into the block above and destroyed at its end, so only the second
  // watch is alive for this write.
  test::write_text(dir / "b.md", "");
  const std::string after = R"j(fs-change {"kind":"Create(File)","paths":[")j" + real + R"(/b.md"]})";
  EXPECT_TRUE(sink->wait_for_count(after, 1));
  EXPECT_EQ(sink->count(after, 200ms), 1u);
}

// Watches share one kernel instance and one thread, however many there are:
// the per-user instance limit (128 by default) is never in reach, so other
// programs of the user can still watch files.
TEST(WatchDirectory, AThousandWatchesShareOneInstanceAndOneThread) {
  test::TempDir dir;
  for (int i = 0; i < 1000; ++i) test::make_dirs(dir / ("d" + std::to_string(i)));
  // The counts below cover a whole process, so they are taken in a child, away from threads and
  // descriptors that other tests may hold.
  const auto result =
      test::run_in_child([] { return true; },
                         [&] {
                           // Counts a folder's entries, all of them for an empty prefix, otherwise
                           // those whose link target starts with it. An entry that is no link, or
                           // is gone by now, reads as an empty target instead of throwing.
                           const auto count = [](const char* folder, std::string_view link_prefix) {
                             std::size_t n = 0;
                             for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                               std::error_code ignored;
                               const auto target = std::filesystem::read_symlink(entry.path(), ignored).string();
                               n += link_prefix.empty() || target.starts_with(link_prefix);
                             }
                             return n;
                           };
                           const std::size_t threads_before = count("/proc/self/task", "");
                           const calls::AppHandle app(std::make_shared<RecordingSink>());
                           // Holds the handles so that all the watches are still alive when
                           // instances and threads are counted.
                           std::vector<WatchHandle> watches;
                           for (int i = 0; i < 1000; ++i) {
                             auto watch = watch_directory(app, dir / ("d" + std::to_string(i)));
                             // A failure becomes the child's result, so the comparison at the end
                             // prints which watch failed and why.
                             if (!watch) return "watch " + std::to_string(i) + ": " + watch.error().text;
                             watches.push_back(std::move(*watch));
                           }
                           // On Linux an inotify descriptor under /proc/self/fd links to this
                           // name, so the matches are the open instances.
                           return "instances " + std::to_string(count("/proc/self/fd", "anon_inode:inotify")) +
                                  ", threads added " + std::to_string(count("/proc/self/task", "") - threads_before);
                         });
  EXPECT_EQ(result, "instances 1, threads added 1");
}

TEST(WatchDirectory, AFailedWatchReturnsItsText) {
  test::TempDir dir;
  auto sink = std::make_shared<RecordingSink>();
  // For a folder /tmp/x the text reads: No path was found. about ["/tmp/x/none"].
  EXPECT_EQ(watch_directory(calls::AppHandle(sink), dir / "none").error().text,
            R"(No path was found. about [")" + (dir / "none") + R"("])");
}

// A system that refuses the watching thread fails that one watch; the app and
// its other work go on, and a later watch tries again. Run as an unprivileged
// user with a task limit that leaves room for this process alone, then one
// more.
TEST(WatchDirectory, ARefusedThreadFailsOnlyThatWatch) {
  if (::geteuid() != 0) FAIL() << "needs root (as CI runs) to run as another user with a task limit";
  test::TempDir dir;
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  // Copied out because getpwnam returns a pointer to storage that a later lookup may overwrite.
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  const auto text = test::run_in_child(
      [&] {
        // The soft limit of 1 is used up by the child itself, so a new thread is refused; the hard
        // limit of 2 leaves room to raise it later without root.
        const rlimit limit{1, 2};
        // The order matters: groups and group id must change while still root, since setuid gives
        // up the right to do so.
        return ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0 &&
               ::setrlimit(RLIMIT_NPROC, &limit) == 0;
      },
      [&] {
        const calls::AppHandle app(std::make_shared<RecordingSink>());
        auto refused = watch_directory(app, dir.path());
        const rlimit room{2, 2};
        ::setrlimit(RLIMIT_NPROC, &room);
        // Succeeds only if the refusal before left nothing behind that blocks a new try at
        // starting the thread.
        auto later = watch_directory(app, dir.path());
        return (refused ? std::string("watching") : refused.error().text) + ", then " +
               (later ? std::string("watching") : later.error().text);
      });
  ASSERT_TRUE(text) << "the process did not survive";
  EXPECT_EQ(*text, "failed to spawn thread, then watching");
}

}  // namespace
}  // namespace zorva::watch
