#pragma once
// The Linux change-notification service, on inotify. Kernel events become
// change records as follows (documented in the README too):
//
//   IN_CREATE               Create(File) / Create(Folder)
//   IN_DELETE               Remove(File) / Remove(Folder)
//   IN_MOVED_FROM           Modify(Name(From))   (old path; not paired)
//   IN_MOVED_TO             Modify(Name(To))     (new path; not paired)
//   IN_MODIFY               Modify(Data(Content))
//   IN_ATTRIB               Modify(Metadata(Any))
//   IN_CLOSE_WRITE          Access(Close(Write))
//   IN_DELETE_SELF (root)   Remove(Folder) / Remove(File) for the watched path; the watch ends
//   IN_MOVE_SELF (root)     Modify(Name(From)) for the watched path; the watch ends
//   IN_UNMOUNT              Remove(Other)
//   IN_Q_OVERFLOW           Other, for each watched path: events were lost, rescan
//
// A folder that appears (created or moved in) is watched at once and then
// scanned; what the scan finds is reported as creations, so nothing created
// before its folder's watch existed is lost (the scan may repeat an event the
// kernel also reports). A folder moved out stops being watched. Reads, opens
// and read-only closes are not watched: the page's own reads would echo back.
// Nor are the app's own temporary files (temporary_names.h): a save is heard
// as the rename to the file's name.
//
// Every watch shares one inotify instance and one thread. Overlapping
// watches share kernel watches: a folder is watched once, and its watch is
// given back when no watch covers it any more. A record goes to every watch
// whose tree holds its path.

#include <sys/inotify.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "watch/watcher.h"

namespace zorva::watch {

class InotifyWatcher final : public Watcher {
 public:
  // Throws std::system_error when the notification thread cannot be started.
  static Result<std::unique_ptr<InotifyWatcher>> create();
  ~InotifyWatcher() override;

  Result<WatchId> watch_recursive(std::string_view path, WatchHandler handler) override;
  void unwatch(WatchId id) override;

  // Translates one kernel event and hands the records to the handlers. Runs on
  // the notification thread; public so tests can feed it events directly.
  void handle_event(int wd, std::uint32_t mask, std::string_view name);

  // How many kernel watches are held, for tests.
  std::size_t kernel_watch_count();

 private:
  struct Watch {
    std::string root;  // real path
    bool is_dir = true;
    std::shared_ptr<WatchHandler> handler;
  };
  using Delivery = std::pair<std::shared_ptr<WatchHandler>, WatchItem>;

  InotifyWatcher(int inotify_fd, int wake_fd);
  void run();

  // The members below run under mutex_; what they report is collected in
  // `out` and handed to the handlers after the lock is released.
  // Watches `dir` and every folder below it. With `report`, each entry found
  // is reported as a creation. While `starting`, hitting the watch limit fails.
  Result<void> add_tree(const std::string& dir, bool report, bool starting, std::vector<Delivery>& out);
  void unwatch_locked(WatchId id);
  // Stops watching `dir` and every watched folder below it that is no watch's root.
  void remove_tree(const std::string& dir);
  // Ends the watches whose root is `root` or below it, and gives back every
  // kernel watch in that tree.
  void end_watches_under(const std::string& root);
  // Gives back the kernel watches in `root`'s tree that no watch holds any more.
  void release_uncovered(const std::string& root);
  // Gives back the kernel watches in `root`'s tree except those `keep` names.
  template <class Keep>
  void drop_kernel_watches(const std::string& root, Keep keep);
  // Calls `visit` with every watch whose tree holds `path`.
  template <class Visit>
  void for_each_watch_holding(const std::string& path, Visit visit) const;
  void translate(int wd, std::uint32_t mask, std::string_view name, std::vector<Delivery>& out);
  // Sends `item` about `path` to every watch whose tree holds it.
  void report(const std::string& path, WatchItem item, std::vector<Delivery>& out) const;
  void report(ChangeKind kind, std::string path, std::vector<Delivery>& out) const {
    report(path, ChangeRecord{kind, {path}}, out);
  }
  static void deliver(std::vector<Delivery>& deliveries);

  int inotify_fd_;
  int wake_fd_;
  std::mutex mutex_;  // guards everything below: watches start and end on other threads
  std::unordered_map<int, std::string> path_of_wd_;
  std::map<std::string, int> wd_of_path_;  // ordered: a tree is one range
  std::map<WatchId, Watch> watches_;
  std::map<std::string, std::vector<WatchId>> watches_by_root_;
  WatchId next_id_ = 1;
  std::thread thread_;
};

}  // namespace zorva::watch
