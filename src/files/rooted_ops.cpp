/*
 * Paths are resolved from the anchor first, and the work is then done through the descriptor that
 * gave. Operations on what a path holds open the path itself with open_rooted; those that make,
 * remove or rename an entry open the folder around it with open_entry and act on the last name
 * there. Errno values travel in SysResult and become error texts on return.
 */
#include "files/rooted_ops.h"

#include <fcntl.h>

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
  // For "x/" where x is a link to a folder, info describes the link, so the answer is ENOTDIR.
  if (folder_only && !S_ISDIR(info.st_mode)) return std::unexpected(ENOTDIR);
  return info.st_mode;
}

}  // namespace

Result<bool> exists(const RootedPath& path) {
  // O_PATH needs no read permission on the file and does not wake a FIFO or device.
  auto opened = open_rooted(path, O_PATH);
  if (opened) return true;
  // ENOTDIR counts as absent too: "a.txt/b" where a.txt is a file. Other errors, such as ELOOP for
  // a link on the way, are failures rather than false.
  if (opened.error() == ENOENT || opened.error() == ENOTDIR) return false;
  return fail_errno(opened.error());
}

Result<struct statx> status(const RootedPath& path) {
  auto opened = open_rooted(path, O_PATH);
  if (!opened) return fail_errno(opened.error());
  struct statx info {};
  // The empty name with AT_EMPTY_PATH asks about the descriptor, so the answer is for the very
  // file opened. Whether a birth time came back shows in stx_mask.
  if (io().statx(opened->get(), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
    return fail_errno(errno);
  return info;
}

Result<void> list_folder(const RootedPath& path, const std::function<void(std::string_view, unsigned char)>& each) {
  auto opened = open_rooted(path, O_RDONLY | O_DIRECTORY);
  if (!opened) return fail_errno(opened.error());
  auto stream = DirStream::open(std::move(*opened));
  if (!stream) return fail_errno(stream.error());
  for (;;) {
    auto entry = stream->next();
    // Entries read before a failure have already been handed to the callback.
    if (!entry) return fail_errno(entry.error());
    if (!*entry) return {};
    if (is_temporary_name((*entry)->name)) continue;  // a save's, not yet in place
    each((*entry)->name, (*entry)->type);
  }
}

Result<void> write_folder_with_status(const RootedPath& path, unsigned mask, std::string& out,
                                      const EntryWriter& write) {
  auto opened = open_rooted(path, O_RDONLY | O_DIRECTORY);
  if (!opened) return fail_errno(opened.error());
  return write_entries_with_status(opened->get(), mask, out, write);
}

Result<OpenedFile> open_file(const RootedPath& path, int flags, mode_t mode) {
  auto opened = open_rooted(path, flags | O_NONBLOCK, mode);
  if (!opened) {
    // A FIFO opened for writing with no reader answers ENXIO rather than block.
    if (opened.error() == ENXIO) return fail_not_regular();
    return fail_errno(opened.error());
  }
  // The kind is judged on the open descriptor, so it holds for the file returned even if the name
  // changes hands meanwhile.
  ZORVA_TRY(const struct stat info, require_file_or_folder(opened->get()));
  return OpenedFile{std::move(*opened), info};
}

Result<void> make_folder(const RootedPath& path, mode_t mode) {
  auto entry = open_entry(path);
  if (!entry) return fail_errno(entry.error());
  // Missing parents are not made: open_entry has failed by then. A path with nothing below its
  // anchor gives an empty name, which ends in ENOENT.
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
    // A folder that still has entries fails here with ENOTEMPTY.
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
    // The source is checked even when only the target has the slash: renaming file "a" to "b/"
    // gives ENOTDIR.
    if (auto kind = entry_kind(*source, true); !kind) return fail_errno(kind.error());
  }
  auto target = open_entry(to);
  if (!target) return fail_errno(target.error());
  // An existing target file is replaced without asking, and a folder gives way only to a folder
  // and only when empty. Across file systems this fails with EXDEV; nothing is copied instead.
  if (io().renameat(source->folder.get(), source->name.c_str(), target->folder.get(), target->name.c_str()) != 0)
    return fail_errno(errno);
  return {};
}

}  // namespace zorva::files
