// Watch set-up time on a 10,000-folder tree against inotifywait -r, a burst
// of 100,000 creations from another process, and native latency.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "watch/inotify_watcher.h"

using namespace zorva::watch;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Builds groups of 100: one folder and 99 inside it. For 10,000 that makes 100 × (1 + 99) folders,
// not counting the root. A number that is no multiple of 100 is rounded down.
void make_tree(const std::string& root, int folders) {
  std::filesystem::create_directories(root);
  const int per = 100;
  for (int i = 0; i < folders / per; ++i) {
    const std::string top = root + "/d" + std::to_string(i);
    ::mkdir(top.c_str(), 0755);
    for (int j = 0; j < per - 1; ++j) ::mkdir((top + "/s" + std::to_string(j)).c_str(), 0755);
  }
}

// Sorts its own copy, leaving the caller's order alone. The list must not be empty; with five runs
// it returns index 2, and with an even count the upper of the two middle values.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Time until inotifywait has established its watches.
double inotifywait_setup_ms(const std::string& root) {
  // The pipe carries the child's stderr, where inotifywait announces its progress. The clock
  // starts before the fork, so the figure includes starting the process.
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const auto start = Clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(fds[1], 2);
    ::close(fds[0]);
    // With -m the tool goes on printing events to stdout; these are dropped to keep them out of
    // the bench's own output.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execlp("inotifywait", "inotifywait", "-r", "-m", root.c_str(), static_cast<char*>(nullptr));
    // Reached only if the exec fails. Leaving this way closes the child's end of the pipe, so the
    // parent's read ends, and skips the exit handlers and output buffers copied from the parent.
    std::_Exit(127);
  }
  ::close(fds[1]);
  std::string seen;
  char buffer[256];
  ssize_t got;
  // The search covers everything read so far, because the phrase can be split between two reads.
  // The loop also ends at end of file, which can arrive only because the parent has closed its own
  // write end.
  while (seen.find("Watches established") == std::string::npos && (got = ::read(fds[0], buffer, sizeof buffer)) > 0)
    seen.append(buffer, static_cast<std::size_t>(got));
  // Taken before the child is stopped, so its shutdown is not counted.
  const double elapsed = ms_since(start);
  ::kill(child, SIGTERM);
  ::waitpid(child, nullptr, 0);
  ::close(fds[0]);
  return elapsed;
}

// Shared by the watcher's handlers, which fill it, and the main thread, which waits on `changed`
// until the counts or paths it needs are there. The mutex guards the figures.
struct Counter {
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t creates = 0, others = 0;
  std::map<std::string, Clock::time_point> first_seen;
  bool track = false;
};

}  // namespace

int main() {
  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp writes the generated name over the X's in place, so this has to be a modifiable
  // string. An empty TMPDIR counts as unset.
  std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/zorva-watch-bench-XXXXXX";
  if (!::mkdtemp(base.data())) return 1;

  // 1. Set-up on 10,000 folders.
  const std::string tree = base + "/tree";
  make_tree(tree, 10000);
  std::vector<double> ours, theirs;
  for (int run = 0; run < 5; ++run) {
    theirs.push_back(inotifywait_setup_ms(tree));
    // A new watcher for each run, made before the clock starts, so only adding the watches is
    // timed and none remain from the run before.
    auto watcher = InotifyWatcher::create().value();
    const auto start = Clock::now();
    if (!watcher->watch_recursive(tree, [](WatchItem) {})) return 1;
    ours.push_back(ms_since(start));
  }
  std::printf("watch setup, 10000 folders: ours %.1f ms, inotifywait -r %.1f ms, ratio %.2f\n", median(ours),
              median(theirs), median(ours) / median(theirs));

  // 1b. Set-up per watch as watches accumulate: one instance serves them all,
  // so the 1,000th watch costs what the first did.
  {
    const std::string many = base + "/many";
    for (int i = 0; i < 1000; ++i) std::filesystem::create_directories(many + "/d" + std::to_string(i) + "/sub");
    auto shared = InotifyWatcher::create().value();
    std::vector<double> per_watch_us;
    for (int i = 0; i < 1000; ++i) {
      const auto start = Clock::now();
      if (!shared->watch_recursive(many + "/d" + std::to_string(i), [](WatchItem) {})) return 1;
      per_watch_us.push_back(ms_since(start) * 1000.0);
    }
    // Averages 100 entries from a zero-based index: 900 covers entries 900 to 999, the 901st to
    // the 1,000th watch.
    const auto mean = [&](int from) {
      double sum = 0;
      for (int i = from; i < from + 100; ++i) sum += per_watch_us[std::size_t(i)];
      return sum / 100.0;
    };
    std::printf("set-up per watch (2 folders each): watches 1-100 %.1f us, watches 901-1000 %.1f us, ratio %.2f\n",
                mean(0), mean(900), mean(900) / mean(0));
  }

  // 2. Burst: 100,000 files across 100 folders, created by another process.
  Counter counter;
  // Declared after the counter and so destroyed before it, which matters because the handlers hold
  // a reference to the counter.
  auto watcher = InotifyWatcher::create().value();
  const auto count_creations = [&](WatchItem item) {
    if (auto* record = std::get_if<ChangeRecord>(&item)) {
      const auto now = Clock::now();
      std::lock_guard lock(counter.mutex);
      const std::string kind = kind_text(record->kind);
      if (kind == "Create(File)") {
        ++counter.creates;
        if (counter.track) counter.first_seen.emplace(record->paths[0], now);
      } else if (kind == "Other") {
        ++counter.others;
      }
      counter.changed.notify_all();
    }
  };
  const std::string burst = base + "/burst";
  // Made before the watch begins, so that only the writer's files are counted.
  for (int i = 0; i < 100; ++i) std::filesystem::create_directories(burst + "/f" + std::to_string(i));
  if (!watcher->watch_recursive(burst, count_creations)) return 1;
  const auto burst_start = Clock::now();
  const pid_t writer = ::fork();
  if (writer == 0) {
    for (int i = 0; i < 100000; ++i) {
      // Spreads the files evenly, 1,000 to a folder: number 12345 becomes f45/n12345.
      const std::string path = burst + "/f" + std::to_string(i % 100) + "/n" + std::to_string(i);
      ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0644));
    }
    // Exits without flushing the output buffer inherited from the parent, which could otherwise
    // print the earlier results twice.
    std::_Exit(0);
  }
  ::waitpid(writer, nullptr, 0);
  const double write_ms = ms_since(burst_start);
  {
    std::unique_lock lock(counter.mutex);
    // Waiting for the full count alone would run into the time limit after an overflow, since lost
    // records never come, so an overflow record ends this wait too.
    counter.changed.wait_for(lock, std::chrono::seconds(30),
                             [&] { return counter.creates >= 100000 || counter.others > 0; });
    // Let stragglers arrive after an overflow record.
    counter.changed.wait_for(lock, std::chrono::seconds(2), [&] { return counter.creates >= 100000; });
  }
  // After an overflow this includes up to two further seconds of waiting for stragglers, which
  // lowers the printed rate.
  const double delivered_ms = ms_since(burst_start);
  std::printf(
      "burst of 100000 creations: %zu Create(File) delivered, %zu Other (overflow) records; writer %.0f ms, "
      "all delivered after %.0f ms (%.0f records/s)\n",
      counter.creates, counter.others, write_ms, delivered_ms, counter.creates / (delivered_ms / 1000.0));

  // 3. Native latency: from the write returning to the record reaching the handler.
  const std::string latency_dir = base + "/latency";
  std::filesystem::create_directories(latency_dir);
  const auto note_arrival = [&](WatchItem item) {
    if (auto* record = std::get_if<ChangeRecord>(&item)) {
      // Stamped before the lock is taken, so waiting for the mutex does not add to the latency.
      const auto now = Clock::now();
      std::lock_guard lock(counter.mutex);
      // emplace keeps an existing entry, so later records for the same path, such as those from
      // closing the file, do not move the arrival time.
      counter.first_seen.emplace(record->paths[0], now);
      counter.changed.notify_all();
    }
  };
  if (!watcher->watch_recursive(latency_dir, note_arrival)) return 1;
  std::vector<double> latencies;
  for (int i = 0; i < 10000; ++i) {
    const std::string path = latency_dir + "/f" + std::to_string(i);
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    // The creating open is the change being timed. Its record may be stamped before this line
    // runs, so a very small or even negative figure is possible.
    const auto written = Clock::now();
    ::close(fd);
    std::unique_lock lock(counter.mutex);
    // One file at a time: the next is not made until this one's record has arrived or two seconds
    // have passed. A path that never shows up is left out, and the printed number of changes falls
    // accordingly.
    counter.changed.wait_for(lock, std::chrono::seconds(2), [&] { return counter.first_seen.contains(path); });
    if (counter.first_seen.contains(path))
      latencies.push_back(std::chrono::duration<double, std::micro>(counter.first_seen[path] - written).count());
  }
  std::sort(latencies.begin(), latencies.end());
  // The percentiles are positions in the sorted list: with all 10,000 present, p50 is index 5000
  // and p99 is index 9900.
  std::printf("native latency over %zu changes: p50 %.0f us, p99 %.0f us\n", latencies.size(),
              latencies[latencies.size() / 2], latencies[latencies.size() * 99 / 100]);

  std::filesystem::remove_all(base);
  return 0;
}
