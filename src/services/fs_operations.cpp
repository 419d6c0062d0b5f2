/*
 * Carries out the file commands and turns their results into JSON text, bytes, handles or worded
 * errors. Each function reaches the disk through the path's `rooted` part, while `shown` serves
 * only the failure texts. Reading and opening go through files::open_file, and a whole-file write
 * goes through files::save_file unless the path names a folder. The functions keep no state
 * between calls; an OpenFile lives on after fs_open and guards its descriptor with a mutex.
 */
#include "services/fs_operations.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "common/try.h"
#include "files/descriptor_io.h"
#include "files/make_directories.h"
#include "files/rooted_ops.h"
#include "files/rooted_open.h"
#include "files/save_file.h"
#include "calls/json_writer.h"

namespace zorva::services {
namespace {

// The action is joined to the path as it stands, so it must end with its own space, as in "failed
// to open file at path: ".
std::unexpected<Error> failed(std::string_view action, const FsPath& path, const Error& error) {
  return fail(std::string(action) + path.shown + " with error: " + error.text);
}

}  // namespace

bool fs_exists(const FsPath& path) {
  const auto found = files::exists(path.rooted);
  return found && *found;
}

Result<std::string> fs_stat(const FsPath& path) {
  auto status = files::status(path.rooted);
  if (!status) return failed("failed to get metadata of path: ", path, status.error());
  const struct statx& info = *status;
  const auto number = [](auto value) { return std::to_string(value); };
  const auto flag = [](bool value) { return std::string(value ? "true" : "false"); };
  const auto millis = [](const struct statx_timestamp& t) { return std::to_string(files::to_millis(t)); };
  const mode_t mode = info.stx_mode;
  // `readonly` means that no write bit is set for owner, group or others: 0444 gives true, 0644
  // gives false. `mode` keeps the file type bits, so a regular file with 0644 is reported as
  // 33188. The birth time is read only when the mask says the file system filled it in.
  return "{\"isFile\":" + flag(S_ISREG(mode)) + ",\"isDirectory\":" + flag(S_ISDIR(mode)) +
         ",\"isSymlink\":" + flag(S_ISLNK(mode)) + ",\"size\":" + number(info.stx_size) +
         ",\"mtime\":" + millis(info.stx_mtime) + ",\"atime\":" + millis(info.stx_atime) +
         ",\"birthtime\":" + ((info.stx_mask & STATX_BTIME) ? millis(info.stx_btime) : std::string("null")) +
         ",\"readonly\":" + flag((mode & 0222) == 0) + ",\"fileAttribues\":null" +
         ",\"dev\":" + number(makedev(info.stx_dev_major, info.stx_dev_minor)) + ",\"ino\":" + number(info.stx_ino) +
         ",\"mode\":" + number(mode) + ",\"nlink\":" + number(info.stx_nlink) + ",\"uid\":" + number(info.stx_uid) +
         ",\"gid\":" + number(info.stx_gid) + ",\"rdev\":" + number(makedev(info.stx_rdev_major, info.stx_rdev_minor)) +
         ",\"blksize\":" + number(info.stx_blksize) + ",\"blocks\":" + number(info.stx_blocks) + "}";
}

Result<std::string> fs_read_dir(const FsPath& path, const shell::FileScope* metadata_scope) {
  std::string out = "[";
  // Leaves the object open, so that the caller can close it at once or add the metadata first.
  const auto entry = [](std::string& to, std::string_view name, unsigned char type) {
    to += "{\"name\":";
    json::append_string(to, name);  // bad UTF-8 becomes U+FFFD there
    // A type that is none of the three, such as a socket, leaves all three flags false.
    to += type == DT_DIR ? ",\"isDirectory\":true" : ",\"isDirectory\":false";
    to += type == DT_REG ? ",\"isFile\":true" : ",\"isFile\":false";
    to += type == DT_LNK ? ",\"isSymlink\":true" : ",\"isSymlink\":false";
  };
  if (!metadata_scope) {
    auto listed = files::list_folder(path.rooted, [&](std::string_view name, unsigned char type) {
      // `out` holds just "[" before the first entry, so the comma goes in from the second entry
      // on.
      if (out.size() > 1) out += ',';
      entry(out, name, type);
      out += '}';
    });
    if (!listed) return failed("failed to read directory at path: ", path, listed.error());
    out += ']';
    return out;
  }
  std::string folder = path.rooted.whole();
  // The root already ends in a slash; adding another would make names such as "//etc".
  if (folder != "/") folder += '/';
  // One check for the folder stands for every name in it that does not start
  // with "." (a choice that reaches one such name reaches them all); a hidden
  // name, or any name where the folder's entries are not admitted as a
  // whole, is checked on its own.
  const bool entries_admitted = metadata_scope->admits(folder + "entry");
  const auto admitted = [&](std::string_view name) {
    // Where the folder's entries are admitted, "a.txt" passes without another scope check, while
    // ".git" is still looked up by its full path.
    return (entries_admitted && !name.starts_with('.')) || metadata_scope->admits(folder + std::string(name));
  };
  // Each entry is written with a comma after it, on whichever thread looked
  // at it; the last comma becomes the closing bracket.
  const auto write = [&](std::string& part, std::string_view name, unsigned char type, const struct statx* info) {
    // Writes to `part` alone and only reads what it captures, since the thread it runs on is not
    // fixed.
    entry(part, name, type);
    // What the scope would not let stat read (a hidden name below a folder
    // chosen with its tree), the listing does not tell either.
    if (!info || !admitted(name)) {
      part += ",\"metadata\":null},";
      return;
    }
    part += ",\"metadata\":{\"size\":";
    json::append_uint(part, info->stx_size);
    part += ",\"mtime\":";
    json::append_int(part, files::to_millis(info->stx_mtime));
    part += ",\"atime\":";
    json::append_int(part, files::to_millis(info->stx_atime));
    part += ",\"birthtime\":";
    if (info->stx_mask & STATX_BTIME) {
      json::append_int(part, files::to_millis(info->stx_btime));
    } else {
      part += "null";
    }
    // Closes both the metadata and the entry, and leaves the trailing comma that the end of the
    // function relies on.
    part += (info->stx_mode & 0222) == 0 ? ",\"readonly\":true}}," : ",\"readonly\":false}},";
  };
  // `out` already holds the opening bracket. The mask asks for just the fields that `write` reads.
  auto listed = files::write_folder_with_status(
      path.rooted, STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_ATIME | STATX_BTIME, out, write);
  if (!listed) return failed("failed to read directory at path: ", path, listed.error());
  // An empty folder leaves "[" with no comma to replace, so the bracket is added and the result is
  // "[]".
  if (out.back() == ',') {
    out.back() = ']';
  } else {
    out += ']';
  }
  return out;
}

Result<std::string> fs_read_file(const FsPath& path) {
  auto file = files::open_file(path.rooted, O_RDONLY);
  if (!file) return failed("failed to open file at path: ", path, file.error());
  // Only a regular file's st_size tells how much content to expect; for anything else, such as a
  // pipe, 0 is passed.
  auto bytes =
      files::read_all(file->fd.get(), S_ISREG(file->info.st_mode) ? static_cast<std::size_t>(file->info.st_size) : 0);
  if (!bytes) return failed("failed to read file as text at path: ", path, bytes.error());
  return bytes;
}

Result<std::unique_ptr<LineReaderHandle>> fs_open_lines(const FsPath& path) {
  auto file = files::open_file(path.rooted, O_RDONLY);
  if (!file) return failed("failed to open file at path: ", path, file.error());
  // The descriptor moves into the handle, which keeps the file open for as long as the handle
  // lives.
  return std::make_unique<LineReaderHandle>(std::move(file->fd));
}

Result<std::size_t> OpenFile::write(std::span<const std::uint8_t> bytes) {
  // Held for the whole write, so that two writes through the same OpenFile cannot mix their bytes.
  std::lock_guard lock(mutex_);
  auto wrote = files::write_all(fd_.get(), bytes);
  if (!wrote) return fail("failed to write bytes to file with error: " + wrote.error().text);
  // A short count is returned to the caller as a success, unlike in fs_write_file, which makes it
  // an error.
  return wrote;
}

Result<std::unique_ptr<OpenFile>> fs_open(const FsPath& path, const files::OpenOptions& options, unsigned mode,
                                          int custom_flags) {
  // Options that give no valid flags fail here, before the disk is touched.
  const auto flags = files::open_flags(options);
  if (!flags) return failed("failed to open file at path: ", path, {system_error_text(flags.error())});
  // The custom flags are added to those from the options and can take none away.
  auto file = files::open_file(path.rooted, *flags | custom_flags, mode);
  if (!file) return failed("failed to open file at path: ", path, file.error());
  return std::make_unique<OpenFile>(std::move(file->fd));
}

Result<void> fs_write_file(const FsPath& path, std::string_view bytes, const WriteOptions& o) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  // A whole-file write replaces the content whole or not at all; an append
  // stays an append, and a path that names a folder fails at the open below.
  if (!o.append && !path.rooted.folder_only && !path.rooted.below.empty()) {
    // `entry` owns the folder descriptor that save_file borrows, so it must stay alive until the
    // save is done.
    auto entry = files::open_entry(path.rooted);
    if (!entry) return failed("failed to open file at path: ", path, {system_error_text(entry.error())});
    const files::SaveOptions options{.create = o.create, .create_new = o.create_new, .mode = o.mode};
    auto saved =
        files::save_file({entry->folder.get(), entry->name, /*follow_link=*/false}, {data, bytes.size()}, options);
    if (saved) return {};
    // The failed step picks the wording, so the page sees the same two texts as from the direct
    // write below.
    return failed(saved.error().step == files::SaveStep::Open ? "failed to open file at path: "
                                                              : "failed to write bytes to file at path: ",
                  path, saved.error().error);
  }
  int flags = O_WRONLY | (o.append ? O_APPEND : O_TRUNC);
  // `create_new` wins over `create`: with O_EXCL the open fails if the name is already taken. With
  // neither set, the file has to exist.
  if (o.create_new) {
    flags |= O_CREAT | O_EXCL;
  } else if (o.create) {
    flags |= O_CREAT;
  }
  auto file = files::open_file(path.rooted, flags, o.mode);
  if (!file) return failed("failed to open file at path: ", path, file.error());
  auto wrote = files::write_all(file->fd.get(), {data, bytes.size()});
  // Ten bytes given and six written counts as a failure here, because the caller gets no count to
  // go by.
  if (wrote && *wrote < bytes.size()) wrote = fail("failed to write whole buffer");
  if (!wrote) return failed("failed to write bytes to file at path: ", path, wrote.error());
  // Closed by hand because some file systems report a failed write only at close, and a destructor
  // could not pass that on.
  if (auto closed = file->fd.close(); !closed)
    return failed("failed to write bytes to file at path: ", path, closed.error());
  return {};
}

Result<void> fs_mkdir(const FsPath& path, bool recursive, unsigned mode) {
  auto made = recursive ? files::make_directories(path.rooted, mode) : files::make_folder(path.rooted, mode);
  if (!made) return failed("failed to create directory at path: ", path, made.error());
  return {};
}

Result<void> fs_remove(const FsPath& path, bool recursive, const files::EntryCheck& admitted) {
  // A refusal of the scope reaches the page as it is, not as a failed removal.
  bool refused = false;
  const files::EntryCheck check = [&](std::string_view relative) -> Result<void> {
    // With no check given, which is the default, every entry may go.
    if (!admitted) return {};
    auto allowed = admitted(relative);
    // Stays true once set, so the test below can tell a refusal from a disk error.
    refused = refused || !allowed;
    return allowed;
  };
  auto removed = files::remove_entry(path.rooted, recursive, check);
  if (!removed && !refused) return failed("failed to remove path: ", path, removed.error());
  return removed;
}

Result<void> fs_rename(const FsPath& from, const FsPath& to) {
  // Worded here and not by failed(), since the text names two paths.
  if (auto renamed = files::rename_entry(from.rooted, to.rooted); !renamed)
    return fail("failed to rename old path: " + from.shown + " to new path: " + to.shown +
                " with error: " + renamed.error().text);
  return {};
}

}  // namespace zorva::services
