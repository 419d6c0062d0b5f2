#include "files/rooted_ops.h"

#include <fcntl.h>

#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "common/temporary_names.h"
#include "common/try.h"
#include "files/dir_stream.h"
#include "files/io.h"
#include "files/rooted_open.h"

namespace zorva::files {
namespace {

// The entry's own kind, links not followed, checked against a path that
// named a folder ("x/"): such a path only ever means a folder.
SysResult<mode_t> entry_kind(const EntryAt& entry, bool folder_only) {
  struct stat info;
  if (io().fstatat(entry.folder.get(), entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return std::unexpected(errno);
  if (folder_only && !S_ISDIR(info.st_mode)) return std::unexpected(ENOTDIR);
  return info.st_mode;
}

}  // namespace

Result<bool> exists(const RootedPath& path) {
  auto opened = open_rooted(path, O_PATH);
  if (opened) return true;
  if (opened.error() == ENOENT || opened.error() == ENOTDIR) return false;
  return fail_errno(opened.error());
}

Result<struct statx> status(const RootedPath& path) {
  auto opened = open_rooted(path, O_PATH);
  if (!opened) return fail_errno(opened.error());
  struct statx info {};
  if (io().statx(opened->get(), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
    return fail_errno(errno);
  return info;
}

namespace {

// Walks the folder's entries, then hands back its stream, still open: its
// descriptor is where a caller looks the entries up from.
Result<DirStream> each_entry(const RootedPath& path, const std::function<void(const DirStream::Entry&)>& each) {
  auto opened = open_rooted(path, O_RDONLY | O_DIRECTORY);
  if (!opened) return fail_errno(opened.error());
  auto stream = DirStream::open(std::move(*opened));
  if (!stream) return fail_errno(stream.error());
  for (;;) {
    auto entry = stream->next();
    if (!entry) return fail_errno(entry.error());
    if (!*entry) return std::move(*stream);
    if (is_temporary_name((*entry)->name)) continue;  // a save's, not yet in place
    each(**entry);
  }
}

}  // namespace

Result<void> list_folder(const RootedPath& path, const std::function<void(std::string_view, unsigned char)>& each) {
  ZORVA_TRY_VOID(each_entry(path, [&each](const DirStream::Entry& entry) { each(entry.name, entry.type); }));
  return {};
}

Result<void> list_folder_with_status(
    const RootedPath& path, const std::function<void(std::string_view, unsigned char, const EntryStatus*)>& each) {
  // Names first (one buffer), then the looks: the lists stay small and flat.
  std::string names;
  std::vector<std::pair<std::size_t, unsigned char>> entries;  // where each name starts, its type
  ZORVA_TRY(const DirStream walked, each_entry(path, [&](const DirStream::Entry& entry) {
              entries.emplace_back(names.size(), entry.type);
              names.append(entry.name);
              names += '\0';
            }));
  // Relative to the folder's descriptor, the entry itself: a link's own
  // status, never its target's, which may lie outside the folder.
  const int folder = walked.fd();
  // Only what the listing tells is kept, a few words an entry: a folder of
  // 10,000 files is not worth megabytes of fresh pages.
  std::vector<EntryStatus> statuses(entries.size());
  const auto looked = std::make_unique<bool[]>(entries.size());
  const auto look = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      struct statx info;
      looked[i] = io().statx(folder, names.data() + entries[i].first, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                             STATX_BASIC_STATS | STATX_BTIME, &info) == 0;
      if (!looked[i]) continue;
      statuses[i] = {info.stx_size, to_millis(info.stx_mtime), to_millis(info.stx_atime),
                     (info.stx_mask & STATX_BTIME) ? std::optional(to_millis(info.stx_btime)) : std::nullopt,
                     info.stx_mode};
    }
  };
  // Each look is a system call of a microsecond or more: a large folder is
  // looked at from two threads, halving the wait for 10,000 files.
  std::size_t half = entries.size();
  std::optional<std::jthread> helper;
  if (entries.size() >= kShareListingFrom && std::thread::hardware_concurrency() > 1) {
    half = entries.size() / 2;
    try {
      helper.emplace(look, half, entries.size());
    } catch (const std::system_error&) {
      half = entries.size();  // no thread to be had: all on this one
    }
  }
  look(0, half);
  helper.reset();  // joins
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const char* name = names.data() + entries[i].first;
    each(std::string_view(name), entries[i].second, looked[i] ? &statuses[i] : nullptr);
  }
  return {};
}

Result<OpenedFile> open_file(const RootedPath& path, int flags, mode_t mode) {
  auto opened = open_rooted(path, flags | O_NONBLOCK, mode);
  if (!opened) {
    // A FIFO opened for writing with no reader answers ENXIO rather than block.
    if (opened.error() == ENXIO) return fail_not_regular();
    return fail_errno(opened.error());
  }
  ZORVA_TRY(const struct stat info, require_file_or_folder(opened->get()));
  return OpenedFile{std::move(*opened), info};
}

Result<void> make_folder(const RootedPath& path, mode_t mode) {
  auto entry = open_entry(path);
  if (!entry) return fail_errno(entry.error());
  if (io().mkdirat(entry->folder.get(), entry->name.c_str(), mode) != 0) return fail_errno(errno);
  return {};
}

Result<void> remove_entry(const RootedPath& path, bool recursive, const EntryCheck& admitted) {
  auto entry = open_entry(path);
  if (!entry) return fail_errno(entry.error());
  auto kind = entry_kind(*entry, path.folder_only);
  if (!kind) return fail_errno(kind.error());
  const int folder = entry->folder.get();
  const char* name = entry->name.c_str();
  if (!S_ISDIR(*kind)) {
    if (io().unlinkat(folder, name, 0) != 0) return fail_errno(errno);
    return {};
  }
  if (!recursive) {
    if (io().unlinkat(folder, name, AT_REMOVEDIR) != 0) return fail_errno(errno);
    return {};
  }
  // Nothing goes unless everything may: a tree holding one entry the scope
  // refuses stays whole.
  ZORVA_TRY_VOID(check_tree_at(folder, entry->name, admitted));
  return remove_tree_at(folder, entry->name, admitted);
}

Result<void> rename_entry(const RootedPath& from, const RootedPath& to) {
  auto source = open_entry(from);
  if (!source) return fail_errno(source.error());
  // "dir/" on either side only ever renames a folder.
  if (from.folder_only || to.folder_only) {
    if (auto kind = entry_kind(*source, true); !kind) return fail_errno(kind.error());
  }
  auto target = open_entry(to);
  if (!target) return fail_errno(target.error());
  if (io().renameat(source->folder.get(), source->name.c_str(), target->folder.get(), target->name.c_str()) != 0)
    return fail_errno(errno);
  return {};
}

}  // namespace zorva::files
