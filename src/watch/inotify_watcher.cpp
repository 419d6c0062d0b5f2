#include "watch/inotify_watcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "common/paths.h"

namespace zorva::watch {
namespace {

constexpr std::uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE |
                                  IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

std::string join(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (!path.ends_with('/')) path += '/';
  path += name;
  return path;
}

}  // namespace

Result<std::unique_ptr<Watcher>> make_watcher(WatchHandler handler) {
  auto watcher = InotifyWatcher::create(std::move(handler));
  if (!watcher) return std::unexpected(watcher.error());
  return std::unique_ptr<Watcher>(std::move(*watcher));
}

Result<std::unique_ptr<InotifyWatcher>> InotifyWatcher::create(WatchHandler handler) {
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
  return std::unique_ptr<InotifyWatcher>(new InotifyWatcher(inotify_fd, wake_fd, std::move(handler)));
}

InotifyWatcher::InotifyWatcher(int inotify_fd, int wake_fd, WatchHandler handler)
    : inotify_fd_(inotify_fd), wake_fd_(wake_fd), handler_(std::move(handler)) {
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

Result<void> InotifyWatcher::watch_recursive(std::string_view path) {
  const std::string c_path(path);
  struct stat info;
  if (path.find('\0') != std::string_view::npos || ::stat(c_path.c_str(), &info) != 0)
    return fail(error_text({"No path was found.", {c_path}}));
  char* resolved = ::realpath(c_path.c_str(), nullptr);
  if (!resolved) return fail_errno(errno);
  const std::string real(resolved);
  std::free(resolved);

  std::lock_guard lock(mutex_);
  if (!S_ISDIR(info.st_mode)) {
    const int wd = ::inotify_add_watch(inotify_fd_, real.c_str(), kEvents);
    if (wd < 0) {
      if (errno == ENOSPC) return fail(error_text({"OS file watch limit reached.", {real}}));
      return fail(error_text({"No path was found.", {c_path}}));
    }
    path_of_wd_[wd] = real;
    wd_of_path_[real] = wd;
    roots_[real] = false;
    return {};
  }
  roots_[real] = true;
  if (auto added = add_tree(real, false, true); !added) {
    roots_.erase(real);
    return added;
  }
  if (!wd_of_path_.contains(real)) {
    roots_.erase(real);
    return fail(error_text({"No path was found.", {c_path}}));
  }
  return {};
}

Result<void> InotifyWatcher::add_tree(const std::string& top, bool report_found, bool starting) {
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
        handler_(std::move(limit));
        continue;
      }
      if (starting && dir == top) return fail(error_text({"No path was found.", {dir}}));
      handler_(WatchError{system_error_text(error), {dir}});
      continue;
    }
    if (auto old = path_of_wd_.find(wd); old != path_of_wd_.end() && old->second != dir)
      wd_of_path_.erase(old->second);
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
      std::string child = join(dir, name);
      if (report_found) report(ChangeKind::create(folder ? ItemKind::Folder : ItemKind::File), child);
      if (folder) pending.push_back(std::move(child));
    }
    ::closedir(stream);
  }
  return {};
}

void InotifyWatcher::remove_tree(const std::string& dir) {
  for (auto it = wd_of_path_.begin(); it != wd_of_path_.end();) {
    if (is_below_or_same(it->first, dir) && !roots_.contains(it->first)) {
      ::inotify_rm_watch(inotify_fd_, it->second);
      path_of_wd_.erase(it->second);
      it = wd_of_path_.erase(it);
    } else {
      ++it;
    }
  }
}

void InotifyWatcher::handle_event(int wd, std::uint32_t mask, std::string_view name) {
  std::lock_guard lock(mutex_);
  if (mask & IN_Q_OVERFLOW) {
    // The kernel dropped events: tell the page to rescan, and make sure every
    // folder that appeared meanwhile is watched from now on.
    for (const auto& [root, is_dir] : roots_) {
      report(ChangeKind::other(), root);
      if (is_dir) (void)add_tree(root, false, false);
    }
    return;
  }
  const auto found = path_of_wd_.find(wd);
  if (found == path_of_wd_.end()) return;  // a watch removed a moment ago
  if (mask & IN_IGNORED) {
    wd_of_path_.erase(found->second);
    path_of_wd_.erase(found);
    return;
  }
  const std::string dir = found->second;
  const std::string path = name.empty() ? dir : join(dir, name);
  const ItemKind item = (mask & IN_ISDIR) ? ItemKind::Folder : ItemKind::File;

  if (mask & IN_CREATE) {
    report(ChangeKind::create(item), path);
    if (item == ItemKind::Folder) (void)add_tree(path, true, false);
  }
  if (mask & IN_MOVED_FROM) {
    // Unwatched before it is reported: whoever hears of the move sees no
    // further events from the old place.
    if (item == ItemKind::Folder) remove_tree(path);
    report(ChangeKind::rename(RenameMode::From), path);
  }
  if (mask & IN_MOVED_TO) {
    report(ChangeKind::rename(RenameMode::To), path);
    if (item == ItemKind::Folder) (void)add_tree(path, true, false);
  }
  if (mask & IN_DELETE) report(ChangeKind::remove(item), path);
  if (mask & IN_MODIFY) report(ChangeKind::data(DataChange::Content), path);
  if (mask & IN_ATTRIB) report(ChangeKind::metadata(MetadataKind::Any), path);
  if (mask & IN_CLOSE_WRITE) report(ChangeKind::close(AccessMode::Write), path);
  // A folder's own deletion or move is reported by its parent's watch; only
  // the watched paths themselves have no watched parent.
  if (const auto root = roots_.find(path); root != roots_.end()) {
    if (mask & IN_DELETE_SELF) report(ChangeKind::remove(root->second ? ItemKind::Folder : ItemKind::File), path);
    if (mask & IN_MOVE_SELF) report(ChangeKind::rename(RenameMode::From), path);
  }
  if (mask & IN_UNMOUNT) report(ChangeKind::remove(ItemKind::Other), path);
}

void InotifyWatcher::run() {
  pthread_setname_np(pthread_self(), "zorva-inotify");
  // Aligned as the kernel's records require; large enough for many events.
  alignas(struct inotify_event) char buffer[64 * 1024];
  pollfd fds[2] = {{inotify_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      handler_(WatchError{system_error_text(errno), {}});
      return;
    }
    if (fds[1].revents) return;  // the watcher is being destroyed
    for (;;) {
      const ssize_t got = ::read(inotify_fd_, buffer, sizeof buffer);
      if (got <= 0) {
        if (got < 0 && errno != EAGAIN && errno != EINTR) handler_(WatchError{system_error_text(errno), {}});
        break;
      }
      for (ssize_t offset = 0; offset < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        const std::string_view name = event->len ? std::string_view(event->name) : std::string_view();
        handle_event(event->wd, event->mask, name);
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }
}

}  // namespace zorva::watch
