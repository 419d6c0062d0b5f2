#include "watch/watch_directory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "support/temp_dir.h"

namespace zorva::watch {
namespace {

using namespace std::chrono_literals;

// Records the events a watch emits, from whatever thread they come.
class RecordingSink final : public shell::EventSink {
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
  const shell::AppHandle app(sink);
  ASSERT_TRUE(watch_directory(app, dir.path()));
  ASSERT_TRUE(watch_directory(app, dir.path()));
  test::write_text(dir / "a.md", "");
  const std::string line = R"j(fs-change {"kind":"Create(File)","paths":[")j" + real + R"(/a.md"]})";
  EXPECT_TRUE(sink->wait_for_count(line, 2));
  EXPECT_EQ(sink->count(line, 200ms), 2u);
}

TEST(WatchDirectory, AFailedWatchReturnsItsText) {
  auto sink = std::make_shared<RecordingSink>();
  EXPECT_EQ(watch_directory(shell::AppHandle(sink), "/tmp/zorva-no-such-folder").error().text,
            R"(No path was found. about ["/tmp/zorva-no-such-folder"])");
}

}  // namespace
}  // namespace zorva::watch
