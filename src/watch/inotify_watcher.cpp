#include "watch/inotify_watcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>

#include "common/temporary_names.h"
#include "common/paths.h"

namespace zorva::watch {
namespace {

constexpr std::uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                  IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

std::string join(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (!path.ends_with('/')) path += '/';
  path += name;
  return path;
}

// Calls `visit` on every entry of `map` (keyed by path) for `root` or a path
// below it; an entry for which it returns true is erased. Such paths are not
// one run in path order ("/a/b-c" sorts between "/a/b" and "/a/b/c"), so the
// walk covers every key that starts with `root` and tests each.
template <class Map, class Visit>
void for_each_in_tree(Map& map, const std::string& root, Visit visit) {
  for (auto it = map.lower_bound(root); it != map.end() && it->first.starts_with(root);) {
    if (is_below_or_same(it->first, root) && visit(*it)) {
      it = map.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

Result<Watcher*> shared_watcher() {
  static std::mutex mutex;
  static std::unique_ptr<InotifyWatcher> shared;  // lives until the process ends
  std::lock_guard lock(mutex);
  if (shared) return shared.get();
  try {
    auto made = InotifyWatcher::create();
    if (!made) return std::unexpected(made.error());
    shared = std::move(*made);
  } catch (const std::system_error&) {
    return fail("failed to spawn thread");
  }
  return shared.get();
}

Result<std::unique_ptr<InotifyWatcher>> InotifyWatcher::create() {
  const int inotify_fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (inotify_fd < 0) {
    // Too many inotify instances is the per-user limit under another name.
    if (errno == EMFILE) return fail("OS file watch limit reached.");
    return fail_errno(errno);
  }
  const int wake_fd = ::eventfd(0, EFD_CLOEXEC);
  if (wake_fd < 0) {
    const int error = errno;
    ::close(inotify_fd);
    return fail_errno(error);
  }
  return std::unique_ptr<InotifyWatcher>(new InotifyWatcher(inotify_fd, wake_fd));
}

InotifyWatcher::InotifyWatcher(int inotify_fd, int wake_fd) : inotify_fd_(inotify_fd), wake_fd_(wake_fd) {
  try {
    thread_ = std::thread([this] { run(); });
  } catch (...) {
    // No destructor runs for a constructor that throws.
    ::close(inotify_fd_);
    ::close(wake_fd_);
    throw;
  }
}

InotifyWatcher::~InotifyWatcher() {
  const std::uint64_t one = 1;
  (void)!::write(wake_fd_, &one, sizeof one);
  if (thread_.joinable()) thread_.join();
  ::close(inotify_fd_);
  ::close(wake_fd_);
}

Result<WatchId> InotifyWatcher::watch_recursive(std::string_view path, WatchHandler handler) {
  const std::string c_path(path);
  struct stat info;
  if (has_nul(path) || ::stat(c_path.c_str(), &info) != 0) return fail(error_text({"No path was found.", {c_path}}));
  char* resolved = ::realpath(c_path.c_str(), nullptr);
  if (!resolved) return fail_errno(errno);
  const std::string real(resolved);
  std::free(resolved);

  std::vector<Delivery> unused;  // a new watch reports nothing of what is there already
  std::lock_guard lock(mutex_);
  const WatchId id = next_id_++;
  watches_[id] = Watch{real, S_ISDIR(info.st_mode), std::make_shared<WatchHandler>(std::move(handler))};
  watches_by_root_[real].push_back(id);
  const auto failed = [&](std::string text) -> Result<WatchId> {
    unwatch_locked(id);
    return fail(std::move(text));
  };
  if (!S_ISDIR(info.st_mode)) {
    const int wd = ::inotify_add_watch(inotify_fd_, real.c_str(), kEvents);
    if (wd < 0) {
      if (errno == ENOSPC) return failed(error_text({"OS file watch limit reached.", {real}}));
      return failed(error_text({"No path was found.", {c_path}}));
    }
    path_of_wd_[wd] = real;
    wd_of_path_[real] = wd;
    return id;
  }
  if (auto added = add_tree(real, false, true, unused); !added) return failed(added.error().text);
  if (!wd_of_path_.contains(real)) return failed(error_text({"No path was found.", {c_path}}));
  return id;
}

void InotifyWatcher::unwatch(WatchId id) {
  std::lock_guard lock(mutex_);
  unwatch_locked(id);
}

void InotifyWatcher::unwatch_locked(WatchId id) {
  const auto found = watches_.find(id);
  if (found == watches_.end()) return;
  const std::string root = found->second.root;
  watches_.erase(found);
  auto& ids = watches_by_root_[root];
  std::erase(ids, id);
  if (ids.empty()) watches_by_root_.erase(root);
  release_uncovered(root);
}

template <class Visit>
void InotifyWatcher::for_each_watch_holding(const std::string& path, Visit visit) const {
  // A path is held by a watch of itself, or of a folder above it.
  for (std::string_view at = path;;) {
    if (const auto found = watches_by_root_.find(std::string(at)); found != watches_by_root_.end()) {
      for (const WatchId id : found->second) {
        const Watch& watch = watches_.at(id);
        if (at.size() == path.size() || watch.is_dir) visit(watch);
      }
    }
    const auto slash = at.find_last_of('/');
    if (slash == std::string_view::npos || at.size() == 1) return;
    at = at.substr(0, slash == 0 ? 1 : slash);
  }
}

template <class Keep>
void InotifyWatcher::drop_kernel_watches(const std::string& root, Keep keep) {
  for_each_in_tree(wd_of_path_, root, [&](const std::pair<const std::string, int>& entry) {
    if (keep(entry.first)) return false;
    ::inotify_rm_watch(inotify_fd_, entry.second);
    path_of_wd_.erase(entry.second);
    return true;
  });
}

void InotifyWatcher::release_uncovered(const std::string& root) {
  drop_kernel_watches(root, [this](const std::string& path) {
    bool held = false;
    for_each_watch_holding(path, [&held](const Watch&) { held = true; });
    return held;
  });
}

void InotifyWatcher::end_watches_under(const std::string& root) {
  for_each_in_tree(watches_by_root_, root, [this](const auto& entry) {
    for (const WatchId id : entry.second) watches_.erase(id);
    return true;
  });
  // The tree is no longer where these paths say, for any watch: give it all back.
  drop_kernel_watches(root, [](const std::string&) { return false; });
}

Result<void> InotifyWatcher::add_tree(const std::string& top, bool report_found, bool starting,
                                      std::vector<Delivery>& out) {
  std::vector<std::string> pending{top};
  while (!pending.empty()) {
    const std::string dir = std::move(pending.back());
    pending.pop_back();
    // Watch first, then list: whatever appears after this call is reported by
    // the kernel, whatever was there before by the listing below.
    const int wd = ::inotify_add_watch(inotify_fd_, dir.c_str(), kEvents | IN_ONLYDIR | IN_DONT_FOLLOW);
    if (wd < 0) {
      const int error = errno;
      if (error == ENOENT || error == ENOTDIR) continue;  // gone or replaced meanwhile
      if (error == ENOSPC) {
        WatchError limit{"OS file watch limit reached.", {dir}};
        if (starting) return fail(error_text(limit));
        report(dir, std::move(limit), out);
        continue;
      }
      if (starting && dir == top) return fail(error_text({"No path was found.", {dir}}));
      report(dir, WatchError{system_error_text(error), {dir}}, out);
      continue;
    }
    if (auto old = path_of_wd_.find(wd); old != path_of_wd_.end() && old->second != dir) wd_of_path_.erase(old->second);
    path_of_wd_[wd] = dir;
    wd_of_path_[dir] = wd;

    DIR* stream = ::opendir(dir.c_str());
    if (!stream) continue;  // unreadable: its own events still arrive
    while (const dirent* entry = ::readdir(stream)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      bool folder = entry->d_type == DT_DIR;
      if (entry->d_type == DT_UNKNOWN) {
        struct stat info;
        if (::fstatat(::dirfd(stream), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        folder = S_ISDIR(info.st_mode);
      }
      if (!folder && is_temporary_name(name)) continue;  // a save's, heard as its rename
      std::string child = join(dir, name);
      if (report_found) report(ChangeKind::create(folder ? ItemKind::Folder : ItemKind::File), child, out);
      if (folder) pending.push_back(std::move(child));
    }
    ::closedir(stream);
  }
  return {};
}

void InotifyWatcher::remove_tree(const std::string& dir) {
  // A watch's own root stays: its watch hears of the move itself and ends.
  drop_kernel_watches(dir, [this](const std::string& path) { return watches_by_root_.contains(path); });
}

void InotifyWatcher::report(const std::string& path, WatchItem item, std::vector<Delivery>& out) const {
  std::vector<const Watch*> to;
  for_each_watch_holding(path, [&to](const Watch& watch) { to.push_back(&watch); });
  for (std::size_t i = 0; i < to.size(); ++i) {
    if (i + 1 == to.size()) {
      out.emplace_back(to[i]->handler, std::move(item));
    } else {
      out.emplace_back(to[i]->handler, item);
    }
  }
}

void InotifyWatcher::handle_event(int wd, std::uint32_t mask, std::string_view name) {
  std::vector<Delivery> out;
  {
    std::lock_guard lock(mutex_);
    translate(wd, mask, name, out);
  }
  deliver(out);
}

void InotifyWatcher::deliver(std::vector<Delivery>& deliveries) {
  for (auto& [handler, item] : deliveries) (*handler)(std::move(item));
  deliveries.clear();
}

std::size_t InotifyWatcher::kernel_watch_count() {
  std::lock_guard lock(mutex_);
  return path_of_wd_.size();
}

void InotifyWatcher::translate(int wd, std::uint32_t mask, std::string_view name, std::vector<Delivery>& out) {
  if (mask & IN_Q_OVERFLOW) {
    // The kernel dropped events: tell every watch to rescan, and make sure
    // every folder that appeared meanwhile is watched from now on.
    for (const auto& [id, watch] : watches_)
      out.emplace_back(watch.handler, ChangeRecord{ChangeKind::other(), {watch.root}});
    std::vector<std::string> roots;
    for (const auto& [root, ids] : watches_by_root_)
      if (watches_.at(ids.front()).is_dir) roots.push_back(root);
    for (const std::string& root : roots) (void)add_tree(root, false, false, out);
    return;
  }
  const auto found = path_of_wd_.find(wd);
  if (found == path_of_wd_.end()) return;  // a watch removed a moment ago
  if (mask & IN_IGNORED) {
    wd_of_path_.erase(found->second);
    path_of_wd_.erase(found);
    return;
  }
  // A save's temporary file is the app's own business: the page hears of the
  // save as the rename to the file's name.
  if (!(mask & IN_ISDIR) && is_temporary_name(name)) return;
  const std::string dir = found->second;
  const std::string path = name.empty() ? dir : join(dir, name);
  const ItemKind item = (mask & IN_ISDIR) ? ItemKind::Folder : ItemKind::File;

  if (mask & IN_CREATE) {
    report(ChangeKind::create(item), path, out);
    if (item == ItemKind::Folder) (void)add_tree(path, true, false, out);
  }
  if (mask & IN_MOVED_FROM) {
    // Unwatched before it is reported: whoever hears of the move sees no
    // further events from the old place.
    if (item == ItemKind::Folder) remove_tree(path);
    report(ChangeKind::rename(RenameMode::From), path, out);
  }
  if (mask & IN_MOVED_TO) {
    report(ChangeKind::rename(RenameMode::To), path, out);
    if (item == ItemKind::Folder) (void)add_tree(path, true, false, out);
  }
  if (mask & IN_DELETE) report(ChangeKind::remove(item), path, out);
  if (mask & IN_MODIFY) report(ChangeKind::data(DataChange::Content), path, out);
  if (mask & IN_ATTRIB) report(ChangeKind::metadata(MetadataKind::Any), path, out);
  if (mask & IN_CLOSE_WRITE) report(ChangeKind::close(AccessMode::Write), path, out);
  if (mask & IN_UNMOUNT) report(ChangeKind::remove(ItemKind::Other), path, out);
  // A folder's own deletion or move is reported by its parent's watch; only
  // the watched paths themselves may have no watched parent. Their watches
  // end here: the paths they would report under no longer exist. Watches of
  // paths below a moved root moved with it and end too.
  if ((mask & (IN_DELETE_SELF | IN_MOVE_SELF)) && watches_by_root_.contains(path)) {
    for_each_in_tree(watches_by_root_, path, [&](const auto& entry) {
      for (const WatchId id : entry.second) {
        const Watch& watch = watches_.at(id);
        const ChangeKind kind = (mask & IN_DELETE_SELF) && entry.first == path
                                    ? ChangeKind::remove(watch.is_dir ? ItemKind::Folder : ItemKind::File)
                                    : ChangeKind::rename(RenameMode::From);
        out.emplace_back(watch.handler, ChangeRecord{kind, {watch.root}});
      }
      return false;
    });
    end_watches_under(path);
  }
}

void InotifyWatcher::run() {
  pthread_setname_np(pthread_self(), "zorva-inotify");
  // Aligned as the kernel's records require; large enough for many events.
  alignas(struct inotify_event) char buffer[64 * 1024];
  pollfd fds[2] = {{inotify_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  std::vector<Delivery> out;
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      const WatchError error{system_error_text(errno), {}};
      {
        std::lock_guard lock(mutex_);
        for (const auto& [id, watch] : watches_) out.emplace_back(watch.handler, error);
      }
      deliver(out);
      return;
    }
    if (fds[1].revents) return;  // the service is being destroyed
    for (;;) {
      const ssize_t got = ::read(inotify_fd_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;  // EAGAIN: all read
      {
        std::lock_guard lock(mutex_);
        for (ssize_t offset = 0; offset < got;) {
          const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
          const std::string_view name = event->len ? std::string_view(event->name) : std::string_view();
          translate(event->wd, event->mask, name, out);
          offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
      }
      deliver(out);
    }
  }
}

}  // namespace zorva::watch
