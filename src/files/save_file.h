#pragma once
// A whole-file save that leaves the old content or the new, never a mix or a
// stump, and keeps what the file was. Which of two ways is decided per file
// before any byte changes:
//
//   REPLACE: the new bytes go to a hidden file beside the old one, which
//     nobody else may open (mode 0600) until it has taken the old file's
//     owner and group, its chattr flags, its extended attributes (ACLs among
//     them) and, after the last write, its mode; it is flushed (fdatasync)
//     and renamed over the old name, and the folder is flushed (fsync) a
//     moment later (folder_flusher.h). Only where that keeps everything: the
//     process may write the file (the kernel's own check, so ACLs and
//     capabilities count) and read it (for its flags and attributes), it
//     has one link, the owner, group, flags and
//     every attribute could be carried over, the folder is not append-only,
//     and the folder and the disk take a second copy.
//   IN PLACE: otherwise. The new size is reserved first (fallocate; where the
//     file system cannot, its free room is asked), so a full disk fails
//     before the first byte changes and gives the reservation back; then
//     written, flushed.
//
// A file the process may not write is refused with the system's text and
// left as it was. A new file appears under its name only whole.
//
// The temporary file is recorded before it is made (temporary_records.h):
// listings and watchers pass over it, a failed save removes it, a quit stops
// the save and removes it, and the next start removes one a killed run left.
// A watcher of the folder hears of one save as the rename to the file's name
// (in place: written, closed). Any thread.

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>

#include "common/error.h"
#include "files/file_identity.h"

namespace zorva::files {

// Where the file is: a descriptor of the folder that holds it (O_PATH is
// enough) and its name there, one component.
struct SaveAt {
  int folder = -1;
  std::string name;
  // Whether a link in the file's place is written through (the program's own
  // commands follow links) or refused with ELOOP (the scoped service never
  // follows one).
  bool follow_link = false;
};

struct SaveOptions {
  bool create = true;       // a missing file is made (else ENOENT)
  bool create_new = false;  // the file must not exist yet (else EEXIST)
  mode_t mode = 0666;       // a new file's mode, less the umask
  // Whatever is in the file's place that is not a regular file (a link, a
  // FIFO) is replaced by the new file, never written through: for the app's
  // own state files, which nobody else should have put anything in place of.
  bool replace_other = false;
};

// Which step failed: finding or making the file, or writing its content.
enum class SaveStep { Open, Write };
struct SaveFailure {
  SaveStep step;
  Error error;
};

std::expected<void, SaveFailure> save_file(const SaveAt& at, std::span<const std::uint8_t> content,
                                           const SaveOptions& options);

// Told of every save that put a new file in the old one's place (a new
// inode), after the rename, on the saving thread: what was there, and what
// is there now. One listener per process, set at start before any save.
using ReplacementListener = std::function<void(const FileIdentity& before, const FileIdentity& after)>;
void listen_for_replacements(ReplacementListener listener);

}  // namespace zorva::files
