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
//   IN_DELETE_SELF (root)   Remove(Folder) / Remove(File) for the watched path
//   IN_MOVE_SELF (root)     Modify(Name(From)) for the watched path
//   IN_UNMOUNT              Remove(Other)
//   IN_Q_OVERFLOW           Other, for each watched path: events were lost, rescan
//
// A folder that appears (created or moved in) is watched at once and then
// scanned; what the scan finds is reported as creations, so nothing created
// before its folder's watch existed is lost (the scan may repeat an event the
// kernel also reports). A folder moved out stops being watched. Reads, opens
// and read-only closes are not watched: the page's own reads would echo back.

#include <sys/inotify.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "watch/watcher.h"

namespace zorva::watch {

class InotifyWatcher final : public Watcher {
 public:
  static Result<std::unique_ptr<InotifyWatcher>> create(WatchHandler handler);
  ~InotifyWatcher() override;

  Result<void> watch_recursive(std::string_view path) override;

  // Translates one kernel event and hands the records to the handler. Runs on
  // the notification thread; public so tests can feed it events directly.
  void handle_event(int wd, std::uint32_t mask, std::string_view name);

 private:
  InotifyWatcher(int inotify_fd, int wake_fd, WatchHandler handler);
  void run();
  // Watches `dir` and every folder below it. With `report`, each entry found
  // is reported as a creation. While `starting`, hitting the watch limit fails.
  Result<void> add_tree(const std::string& dir, bool report, bool starting);
  // Stops watching `dir` and every watched folder below it.
  void remove_tree(const std::string& dir);
  void report(ChangeKind kind, std::string path) { handler_(ChangeRecord{kind, {std::move(path)}}); }

  int inotify_fd_;
  int wake_fd_;
  WatchHandler handler_;
  std::mutex mutex_;  // guards the maps: watch_recursive runs on another thread
  std::unordered_map<int, std::string> path_of_wd_;
  std::unordered_map<std::string, int> wd_of_path_;
  std::unordered_map<std::string, bool> roots_;  // real path -> is a folder
  std::thread thread_;
};

}  // namespace zorva::watch
