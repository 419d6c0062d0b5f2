#include "watch/inotify_watcher.h"

#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <filesystem>
#include <mutex>

#include "files/file_ops.h"
#include "files/io.h"
#include "services/fs_operations.h"
#include "support/as_user.h"
#include "support/temp_dir.h"

namespace zorva::watch {
namespace {

using namespace std::chrono_literals;

// Collects what a watcher reports and waits for expected records under a deadline.
class Collector {
 public:
  WatchHandler handler() {
    return [this](WatchItem item) {
      std::lock_guard lock(mutex_);
      if (auto* record = std::get_if<ChangeRecord>(&item)) {
        for (const auto& path : record->paths) seen_.push_back(kind_text(record->kind) + " " + path);
      } else {
        seen_.push_back("error " + error_text(std::get<WatchError>(item)));
      }
      changed_.notify_all();
    };
  }

  // True once every line in `wanted` has been seen.
  bool wait_for(const std::vector<std::string>& wanted, std::chrono::milliseconds deadline = 5s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, deadline, [&] {
      for (const auto& line : wanted)
        if (std::find(seen_.begin(), seen_.end(), line) == seen_.end()) return false;
      return true;
    });
  }

  std::vector<std::string> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

  std::string dump() {
    std::string out;
    for (const auto& line : seen()) out += "  " + line + "\n";
    return out;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> seen_;
};

class InotifyWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    root = std::filesystem::canonical(dir.path()).string();
    auto made = InotifyWatcher::create();
    ASSERT_TRUE(made);
    watcher = std::move(*made);
  }
  WatchId watch(const std::string& path, Collector& to) {
    auto id = watcher->watch_recursive(path, to.handler());
    EXPECT_TRUE(id) << path;
    return id ? *id : 0;
  }
  WatchId watch(const std::string& path) { return watch(path, collector); }
  void expect(const std::vector<std::string>& lines) {
    EXPECT_TRUE(collector.wait_for(lines)) << "seen:\n" << collector.dump();
  }

  test::TempDir dir;
  std::string root;
  Collector collector;
  std::unique_ptr<InotifyWatcher> watcher;
};

TEST_F(InotifyWatch, CreateWriteRemove) {
  watch(root);
  test::write_text(root + "/a.txt", "x");
  test::make_dirs(root + "/sub");
  ::chmod((root + "/a.txt").c_str(), 0600);
  ::unlink((root + "/a.txt").c_str());
  ::rmdir((root + "/sub").c_str());
  expect({"Create(File) " + root + "/a.txt", "Modify(Data(Content)) " + root + "/a.txt",
          "Access(Close(Write)) " + root + "/a.txt", "Create(Folder) " + root + "/sub",
          "Modify(Metadata(Any)) " + root + "/a.txt", "Remove(File) " + root + "/a.txt",
          "Remove(Folder) " + root + "/sub"});
}

// One save is one change to a watcher of its folder, the rename to the
// file's name, whichever writer saves; the temporary file beside it is never
// heard of, and a listing made while it is written does not show it.
TEST_F(InotifyWatch, OneSaveIsOneChangeAndItsTemporaryFileIsNeverHeardOrListed) {
  // Lists the folder the first time a save writes.
  class ListingWrites : public files::Io {
   public:
    explicit ListingWrites(std::string folder) : folder_(std::move(folder)) {}
    ssize_t write(int fd, const void* buffer, std::size_t size) override {
      if (listed.empty()) listed = *services::fs_read_dir({{folder_, ""}, "shown"});
      return Io::write(fd, buffer, size);
    }
    std::string listed;

   private:
    std::string folder_;
  };
  const std::pair<const char*, std::function<bool(const std::string&)>> writers[] = {
      {"own write_file",
       [](const std::string& path) {
         return files::write_file(path, {reinterpret_cast<const std::uint8_t*>("new"), 3}).has_value();
       }},
      {"plugin:fs|write_file",
       [](const std::string& path) {
         const std::string name = path.substr(path.rfind('/') + 1);
         return services::fs_write_file({{path.substr(0, path.rfind('/')), name}, "shown/" + name}, "new", {})
             .has_value();
       }},
  };
  watch(root);
  int round = 0;
  for (const auto& [writer_name, save] : writers) {
    SCOPED_TRACE(writer_name);
    const std::string doc = root + "/doc" + std::to_string(round) + ".txt";
    const std::string marker = root + "/marker" + std::to_string(round++);
    test::write_text(doc, "old");
    // What writing the old content made heard first: the save's count starts after it.
    expect({"Access(Close(Write)) " + doc});
    const std::size_t before = collector.seen().size();
    ListingWrites listing(root);
    {
      files::ScopedIo scoped(listing);
      ASSERT_TRUE(save(doc));
    }
    EXPECT_EQ(listing.listed.find(".~"), std::string::npos) << listing.listed;
    EXPECT_NE(listing.listed.find(doc.substr(root.size() + 1)), std::string::npos) << listing.listed;
    test::write_text(marker, "");  // heard after everything the save made
    expect({"Create(File) " + marker});
    std::vector<std::string> heard;
    const auto seen = collector.seen();
    for (std::size_t i = before; i < seen.size(); ++i)
      if (seen[i].find(marker) == std::string::npos) heard.push_back(seen[i]);
    EXPECT_EQ(heard, std::vector<std::string>{"Modify(Name(To)) " + doc}) << collector.dump();
  }
}

TEST_F(InotifyWatch, RenameInsideTheTreeReportsBothPaths) {
  test::make_dirs(root + "/d");
  test::write_text(root + "/d/old", "");
  watch(root);
  ASSERT_EQ(::rename((root + "/d/old").c_str(), (root + "/new").c_str()), 0);
  expect({"Modify(Name(From)) " + root + "/d/old", "Modify(Name(To)) " + root + "/new"});
}

TEST_F(InotifyWatch, DeepFoldersCreatedAtOnceLoseNothing) {
  watch(root);
  const std::string deep = root + "/a/b/c/d/e/f/g/h/i/j";
  std::filesystem::create_directories(deep);
  test::write_text(deep + "/x", "");
  std::vector<std::string> wanted;
  std::string path = root;
  for (char c = 'a'; c <= 'j'; ++c) {
    path += std::string("/") + c;
    wanted.push_back("Create(Folder) " + path);
  }
  wanted.push_back("Create(File) " + deep + "/x");
  expect(wanted);
  // And the new folders are watched from now on.
  test::write_text(deep + "/y", "");
  expect({"Create(File) " + deep + "/y"});
}

TEST_F(InotifyWatch, MoveInIsWatchedMoveOutIsNot) {
  test::TempDir elsewhere;
  const std::string outside = std::filesystem::canonical(elsewhere.path()).string();
  test::make_dirs(outside + "/incoming/inner");
  test::write_text(outside + "/incoming/inner/f", "");
  test::make_dirs(root + "/leaving");
  watch(root);

  ASSERT_EQ(::rename((outside + "/incoming").c_str(), (root + "/incoming").c_str()), 0);
  expect({"Modify(Name(To)) " + root + "/incoming", "Create(Folder) " + root + "/incoming/inner",
          "Create(File) " + root + "/incoming/inner/f"});
  test::write_text(root + "/incoming/inner/g", "");
  expect({"Create(File) " + root + "/incoming/inner/g"});

  ASSERT_EQ(::rename((root + "/leaving").c_str(), (outside + "/leaving").c_str()), 0);
  expect({"Modify(Name(From)) " + root + "/leaving"});
  test::write_text(outside + "/leaving/after", "");
  test::write_text(root + "/marker", "");
  expect({"Create(File) " + root + "/marker"});
  for (const auto& line : collector.seen()) EXPECT_EQ(line.find("after"), std::string::npos) << line;
}

// A sibling whose name extends the moved folder's ("b-x" beside "b") sorts
// between "b" and "b/c": the folders below "b" must still stop being watched.
TEST_F(InotifyWatch, MovingOutAFolderBesideALongerNamedSiblingUnwatchesAllOfIt) {
  test::TempDir elsewhere;
  const std::string outside = std::filesystem::canonical(elsewhere.path()).string();
  test::make_dirs(root + "/b/c");
  test::make_dirs(root + "/b-x");
  watch(root);
  EXPECT_EQ(watcher->kernel_watch_count(), 4u);
  ASSERT_EQ(::rename((root + "/b").c_str(), (outside + "/b").c_str()), 0);
  expect({"Modify(Name(From)) " + root + "/b"});
  EXPECT_EQ(watcher->kernel_watch_count(), 2u) << "root and b-x remain";
  test::write_text(outside + "/b/c/after", "");
  test::write_text(root + "/marker", "");
  expect({"Create(File) " + root + "/marker"});
  for (const auto& line : collector.seen()) EXPECT_EQ(line.find("after"), std::string::npos) << line;
}

TEST_F(InotifyWatch, WatchThroughALinkReportsTargetPaths) {
  test::make_dirs(root + "/target");
  ASSERT_EQ(::symlink((root + "/target").c_str(), (root + "/alias").c_str()), 0);
  watch(root + "/alias");
  test::write_text(root + "/alias/f", "");
  expect({"Create(File) " + root + "/target/f"});
}

TEST_F(InotifyWatch, RemovingTheWatchedFolderIsReported) {
  test::make_dirs(root + "/w");
  watch(root + "/w");
  ASSERT_EQ(::rmdir((root + "/w").c_str()), 0);
  expect({"Remove(Folder) " + root + "/w"});
}

TEST_F(InotifyWatch, OverflowBecomesOtherAndWatchingGoesOn) {
  watch(root);
  watcher->handle_event(-1, IN_Q_OVERFLOW, "");
  expect({"Other " + root});
  test::write_text(root + "/after", "");
  expect({"Create(File) " + root + "/after"});
}

TEST_F(InotifyWatch, StartFailures) {
  struct Case {
    std::string path, error;
  };
  const Case cases[] = {
      {root + "/none", "No path was found. about [\"" + root + "/none\"]"},
      {"", "No path was found. about [\"\"]"},
      {std::string("a\0b", 3), "No path was found. about [\"a\\0b\"]"},
  };
  for (const Case& c : cases) EXPECT_EQ(watcher->watch_recursive(c.path, collector.handler()).error().text, c.error);
  EXPECT_EQ(watcher->kernel_watch_count(), 0u) << "a failed watch keeps nothing";
}

// Many watches share one kernel instance, and overlapping ones share its
// watches: each change reaches every watch whose tree holds it, and ending a
// watch gives back only what no other watch needs.
TEST_F(InotifyWatch, OverlappingWatchesShareKernelWatches) {
  test::make_dirs(root + "/a/b/c");
  Collector inner;
  const WatchId outer_id = watch(root);
  const WatchId inner_id = watch(root + "/a/b", inner);
  EXPECT_EQ(watcher->kernel_watch_count(), 4u) << "root, a, a/b and a/b/c, each once";
  test::write_text(root + "/a/b/c/f", "");
  expect({"Create(File) " + root + "/a/b/c/f"});
  EXPECT_TRUE(inner.wait_for({"Create(File) " + root + "/a/b/c/f"})) << inner.dump();
  watcher->unwatch(outer_id);
  EXPECT_EQ(watcher->kernel_watch_count(), 2u) << "a/b and a/b/c stay for the inner watch";
  test::write_text(root + "/a/b/g", "");
  EXPECT_TRUE(inner.wait_for({"Create(File) " + root + "/a/b/g"})) << inner.dump();
  watcher->unwatch(inner_id);
  watcher->unwatch(inner_id);  // twice is no error
  EXPECT_EQ(watcher->kernel_watch_count(), 0u);
  for (const auto& line : collector.seen()) EXPECT_EQ(line.find("/a/b/g"), std::string::npos) << line;
  watcher.reset();  // no handler may run once this test's collectors are gone
}

// When the watched folder itself is renamed or removed, that is said once and
// the watch ends: nothing is reported under the old name afterwards, and its
// kernel watches are given back.
TEST_F(InotifyWatch, AWatchedFolderThatMovesOrGoesEndsItsWatch) {
  test::make_dirs(root + "/watched/sub");
  test::make_dirs(root + "/gone/sub");
  Collector moved, removed;
  watch(root + "/watched", moved);
  watch(root + "/watched/sub", moved);  // moves along with its parent
  watch(root + "/gone", removed);
  ASSERT_EQ(::rename((root + "/watched").c_str(), (root + "/watched-renamed").c_str()), 0);
  EXPECT_TRUE(
      moved.wait_for({"Modify(Name(From)) " + root + "/watched", "Modify(Name(From)) " + root + "/watched/sub"}))
      << moved.dump();
  std::filesystem::remove_all(root + "/gone");
  test::make_dirs(root + "/gone");
  EXPECT_TRUE(removed.wait_for({"Remove(Folder) " + root + "/gone"})) << removed.dump();
  test::write_text(root + "/watched-renamed/sub/after", "");
  test::write_text(root + "/gone/after", "");
  // A marker through a watch that still runs shows the others had their chance.
  Collector marker;
  watch(root, marker);
  test::write_text(root + "/marker", "");
  EXPECT_TRUE(marker.wait_for({"Create(File) " + root + "/marker"}));
  for (Collector* c : {&moved, &removed})
    for (const auto& line : c->seen()) EXPECT_EQ(line.find("after"), std::string::npos) << line;
  std::size_t watched_lines = 0;
  for (const auto& line : moved.seen()) watched_lines += line.starts_with("Modify(Name(From)) ");
  EXPECT_EQ(watched_lines, moved.seen().size()) << moved.dump();
  watcher.reset();  // no handler may run once this test's collectors are gone
}

TEST_F(InotifyWatch, AFileCanBeWatched) {
  test::write_text(root + "/single", "");
  watch(root + "/single");
  test::write_text(root + "/single", "changed");
  expect({"Modify(Data(Content)) " + root + "/single"});
}

}  // namespace
}  // namespace zorva::watch

namespace zorva::watch {
namespace {

// Runs `body` in a child process inside a user namespace of its own whose
// inotify watch limit is `limit`, and returns what it produced; nullopt where
// user namespaces are not available.
std::optional<std::string> with_watch_limit(int limit, const std::function<std::string()>& body) {
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  const auto put = [](const char* path, const std::string& text) {
    FILE* f = std::fopen(path, "w");
    if (!f) return false;
    const bool ok = std::fputs(text.c_str(), f) >= 0;
    return std::fclose(f) == 0 && ok;
  };
  return test::run_in_child(
      [&] {
        return ::unshare(CLONE_NEWUSER) == 0 && put("/proc/self/setgroups", "deny") &&
               put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
               put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") &&
               put("/proc/sys/user/max_inotify_watches", std::to_string(limit));
      },
      body);
}

TEST(InotifyWatchLimit, AtStartTheWatchFailsLaterItIsReported) {
  test::TempDir dir;
  const std::string root = std::filesystem::canonical(dir.path()).string();
  test::make_dirs(root + "/big/a/b");
  test::make_dirs(root + "/small");
  const auto result = with_watch_limit(2, [&] {
    Collector collector;
    auto made = InotifyWatcher::create();
    if (!made) return "create failed: " + made.error().text;
    auto watcher = std::move(*made);
    auto big = watcher->watch_recursive(root + "/big/", collector.handler());
    if (big) return std::string("big was watched");
    std::string out = big.error().text + "\n";
    // The failed watch gave its kernel watches back.
    if (!watcher->watch_recursive(root + "/small", collector.handler())) return out + "small failed";
    // Uses the last watch: a new folder is reported, its child folder cannot be watched.
    test::make_dirs(root + "/small/x/y");
    collector.wait_for({"error OS file watch limit reached. about [\"" + root + "/small/x/y\"]"});
    for (const auto& line : collector.seen()) out += line + "\n";
    return out;
  });
  ASSERT_TRUE(result) << "user namespaces are not available here: the watch limit cannot be lowered";
  EXPECT_EQ(*result, "OS file watch limit reached. about [\"" + root +
                         "/big/a/b\"]\n"
                         "Create(Folder) " +
                         root +
                         "/small/x\n"
                         "Create(Folder) " +
                         root +
                         "/small/x/y\n"
                         "error OS file watch limit reached. about [\"" +
                         root + "/small/x/y\"]\n");
}

}  // namespace
}  // namespace zorva::watch
