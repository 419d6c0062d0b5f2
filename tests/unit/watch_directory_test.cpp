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
class RecordingSink final : public ipc::EventSink {
 public:
  Result<void> emit(std::string_view event, std::string payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back(std::string(event) + " " + payload);
    changed_.notify_all();
    return {};
  }
  Result<void> emit_to(std::string_view, std::string_view event, std::string payload) override {
    return emit(event, std::move(payload));
  }
  std::size_t count(const std::string& line, std::chrono::milliseconds settle) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, settle, [] { return false; });
    return static_cast<std::size_t>(std::count(events_.begin(), events_.end(), line));
  }
  bool wait_for_count(const std::string& line, std::size_t n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 5s, [&] { return std::count(events_.begin(), events_.end(), line) >= std::ptrdiff_t(n); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

TEST(WatchDirectory, TwoWatchesOfOneFolderReportEveryChangeTwice) {
  test::TempDir dir;
  const std::string real = std::filesystem::canonical(dir.path()).string();
  auto sink = std::make_shared<RecordingSink>();
  const ipc::AppHandle app(sink);
  ASSERT_TRUE(watch_directory(app, dir.path()));
  ASSERT_TRUE(watch_directory(app, dir.path()));
  test::write_text(dir / "a.md", "");
  const std::string line = R"j(fs-change {"kind":"Create(File)","paths":[")j" + real + R"(/a.md"]})";
  EXPECT_TRUE(sink->wait_for_count(line, 2));
  EXPECT_EQ(sink->count(line, 200ms), 2u);
}

TEST(WatchDirectory, AFailedWatchReturnsItsText) {
  test::TempDir dir;
  auto sink = std::make_shared<RecordingSink>();
  EXPECT_EQ(watch_directory(ipc::AppHandle(sink), dir / "none").error().text,
            R"(No path was found. about [")" + (dir / "none") + R"("])");
}

// A system that refuses the watch its threads fails that one watch; the app
// and its other work go on. Run as an unprivileged user with a task limit
// that leaves room for this process alone, or for one thread more.
TEST(WatchDirectory, ARefusedThreadFailsOnlyThatWatch) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user with a task limit";
  test::TempDir dir;
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  for (rlim_t tasks = 1; tasks <= 2; ++tasks) {
    const auto text = test::run_in_child(
        [&] {
          const rlimit limit{tasks, tasks};
          return ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0 &&
                 ::setrlimit(RLIMIT_NPROC, &limit) == 0;
        },
        [&] {
          auto watched = watch_directory(ipc::AppHandle(std::make_shared<RecordingSink>()), dir.path());
          return watched ? std::string("watching") : watched.error().text;
        });
    ASSERT_TRUE(text) << "the process did not survive with " << tasks << " tasks";
    EXPECT_EQ(*text, "failed to spawn thread") << "with " << tasks << " tasks";
  }
}

}  // namespace
}  // namespace zorva::watch
