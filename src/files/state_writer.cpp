/*
 * Queues small texts and saves them one at a time on a detached thread, which starts with the
 * first post. One mutex guards the queue and two counters, and is let go during disk work. A flush
 * compares the counters to learn when the texts posted before it have been tried.
 */
#include "files/state_writer.h"

#include <fcntl.h>
#include <pthread.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "common/unique_fd.h"
#include "files/save_file.h"

namespace zorva::files {
namespace {

struct Pending {
  std::string path, text, what;
};

class Writer {
 public:
  void post(Pending pending) {
    std::lock_guard lock(mutex_);
    if (!started_) {
      std::thread(&Writer::run, this).detach();  // lives as long as the process
      started_ = true;
    }
    // The newer text keeps the older one's turn, and posted_ stays as it is because the pair will
    // be written once.
    for (Pending& waiting : queue_)
      if (waiting.path == pending.path) {
        waiting = std::move(pending);
        return;
      }
    queue_.push_back(std::move(pending));
    ++posted_;
    ready_.notify_all();
  }

  void flush(std::chrono::milliseconds most) {
    std::unique_lock lock(mutex_);
    // Entries leave in order, so a count is enough: with posted_ at 5 and written_ at 3, this
    // waits for two more writes, whatever is posted meanwhile.
    const std::uint64_t wanted = posted_;
    done_.wait_for(lock, most, [&] { return written_ >= wanted; });
  }

 private:
  void run() {
    pthread_setname_np(pthread_self(), "state-writer");
    std::unique_lock lock(mutex_);
    for (;;) {
      ready_.wait(lock, [&] { return !queue_.empty(); });
      Pending next = std::move(queue_.front());
      queue_.pop_front();
      // The entry has left the queue, so a post for the same path during the write queues and
      // counts anew.
      lock.unlock();
      if (auto written = write_state_file(next.path, next.text); !written)
        std::fprintf(stderr, "%s could not be kept (%s): %s\n", next.what.c_str(), next.path.c_str(),
                     written.error().text.c_str());
      lock.lock();
      // Failures count too, or a flush would wait out its whole limit.
      ++written_;
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_, done_;
  std::deque<Pending> queue_;
  std::uint64_t posted_ = 0, written_ = 0;  // a text that took another's place counts once
  bool started_ = false;
};

Writer& writer() {
  static Writer* the = new Writer;  // never destroyed: its thread runs until the process ends
  return *the;
}

}  // namespace

Result<void> write_state_file(const std::string& path, std::string_view text) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return fail_errno(EINVAL);
  // "/a/b" splits into "/a" and "b"; for "/b" the part before the slash is empty, hence "/".
  const UniqueFd folder(::open(slash == 0 ? "/" : path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return fail_errno(errno);
  auto saved = save_file({folder.get(), path.substr(slash + 1), /*follow_link=*/false},
                         {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                         {.mode = 0600, .replace_other = true});
  if (!saved) return std::unexpected(saved.error().error);
  return {};
}

void write_state_file_later(std::string path, std::string text, std::string what) {
  writer().post({std::move(path), std::move(text), std::move(what)});
}

void flush_state_files(std::chrono::milliseconds most) { writer().flush(most); }

}  // namespace zorva::files
