#include "files/tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "common/try.h"
#include "files/dir_stream.h"
#include "files/io.h"

namespace zorva::files {
namespace {

// At most this many folders of a tree are held open at once. The walk closes
// the shallower ones as it goes down and reopens each through ".." on the
// way up, so any depth works within an ordinary open-file limit.
constexpr std::size_t kMaxOpenFolders = 48;

// One folder on the way down.
struct Level {
  std::string name;  // within the level above
  dev_t device = 0;  // identity, checked whenever the folder is reopened
  ino_t inode = 0;
  std::optional<DirStream> stream;  // empty while closed to stay under the bound
};

// Opens `name` inside the folder `at` as a level; fails with the errno:
// ENOENT when it vanished, ENOTDIR or ELOOP when it is no folder.
SysResult<Level> open_level(int at, const std::string& name) {
  UniqueFd fd(io().openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return std::unexpected(errno);
  struct stat info;
  if (io().fstat(fd.get(), &info) != 0) return std::unexpected(errno);
  auto stream = DirStream::open(std::move(fd));
  if (!stream) return std::unexpected(stream.error());
  return Level{name, info.st_dev, info.st_ino, std::move(*stream)};
}

class Walk {
 public:
  Walk(int parent, const EntryCheck& check, bool remove) : parent_(parent), check_(check), remove_(remove) {}

  Result<void> run(const std::string& name) {
    auto top = open_level(parent_, name);
    if (!top) {
      if (!remove_) return fail_errno(top.error());
      if (top.error() == ENOENT) return {};
      if (top.error() == ENOTDIR || top.error() == ELOOP) return unlink_entry(parent_, name);
      return fail_errno(top.error());
    }
    levels_.push_back(std::move(*top));
    while (!levels_.empty()) {
      ZORVA_TRY(const bool descended, step());
      if (descended) continue;
      ZORVA_TRY_VOID(leave());
    }
    return {};
  }

 private:
  // Reads the deepest level (always open) until it descends into a folder
  // (true) or has no entries left (false).
  Result<bool> step() {
    DirStream& stream = *levels_.back().stream;
    for (;;) {
      auto entry = stream.next();
      if (!entry) return fail_errno(entry.error());
      if (!*entry) return false;
      const std::string name((*entry)->name);
      if (check_) ZORVA_TRY_VOID(check_(relative(name)));
      if ((*entry)->type != DT_DIR) {
        if (remove_) ZORVA_TRY_VOID(unlink_entry(stream.fd(), name));
        continue;
      }
      auto child = open_level(stream.fd(), name);
      if (!child) {
        if (child.error() == ENOENT) continue;
        if (child.error() == ENOTDIR || child.error() == ELOOP) {
          // Replaced by a file or a link since it was listed: only that goes.
          if (remove_) ZORVA_TRY_VOID(unlink_entry(stream.fd(), name));
          continue;
        }
        return fail_errno(child.error());
      }
      levels_.push_back(std::move(*child));
      make_room();
      return true;
    }
  }

  // The deepest level is done: close it and, when removing, remove it from
  // the level above (reopened first if a deeper walk closed it).
  Result<void> leave() {
    Level done = std::move(levels_.back());
    levels_.pop_back();
    if (!levels_.empty() && !levels_.back().stream) ZORVA_TRY_VOID(reopen_parent_of(done));
    done.stream.reset();
    if (!remove_) return {};
    const int holder = levels_.empty() ? parent_ : levels_.back().stream->fd();
    if (io().unlinkat(holder, done.name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) return fail_errno(errno);
    return {};
  }

  static Result<void> unlink_entry(int folder, const std::string& name) {
    if (io().unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) return fail_errno(errno);
    return {};
  }

  // `name` in the deepest level, relative to the top folder.
  std::string relative(std::string_view name) const {
    std::string out;
    for (std::size_t i = 1; i < levels_.size(); ++i) out += levels_[i].name + "/";
    return out += name;
  }

  // Reopens the level above `child` through "..": only the folder that was
  // there is accepted; one that is no longer the same fails the walk rather
  // than touch another. The reopened listing starts again from its first
  // entry, so it is read up to and past `child`: everything before it was
  // walked already (walking it again would never end). A child no longer
  // listed means the tree changed under the walk, which then fails rather
  // than leave part of it unchecked.
  Result<void> reopen_parent_of(const Level& child) {
    Level& parent = levels_.back();
    auto above = open_level(child.stream->fd(), "..");
    if (!above) return fail_errno(above.error());
    if (above->device != parent.device || above->inode != parent.inode) return fail_errno(ESTALE);
    for (;;) {
      auto entry = above->stream->next();
      if (!entry) return fail_errno(entry.error());
      if (!*entry) return fail_errno(ESTALE);
      if ((*entry)->name == child.name) break;
    }
    parent.stream = std::move(above->stream);
    return {};
  }

  // Closes the shallowest open levels (never the top one) until under the bound.
  void make_room() {
    auto open =
        static_cast<std::size_t>(std::ranges::count_if(levels_, [](const Level& l) { return l.stream.has_value(); }));
    for (std::size_t i = 1; i + 1 < levels_.size() && open >= kMaxOpenFolders; ++i) {
      if (levels_[i].stream) {
        levels_[i].stream.reset();
        --open;
      }
    }
  }

  const int parent_;
  const EntryCheck& check_;
  const bool remove_;
  std::vector<Level> levels_;
};

}  // namespace

Result<void> check_tree_at(int parent, const std::string& name, const EntryCheck& check) {
  return Walk(parent, check, false).run(name);
}

Result<void> remove_tree_at(int parent, const std::string& name, const EntryCheck& check) {
  return Walk(parent, check, true).run(name);
}

}  // namespace zorva::files
