#pragma once
// A whole-file save that leaves the old content or the new, never a mix or a
// stump. The new bytes go to a hidden file beside the old one, flushed with
// fdatasync, then renamed over the old name; the old file's mode is kept, and its owner and group
// where the process may set them. Where a rename would change what the user
// relies on (a file with other hard links, a link written through, a folder
// the process may not write, a disk too full for two copies), the new size
// is reserved first (fallocate), so that a full disk fails before the first
// byte changes, and the file is written in place.
//
// A watcher of the folder hears of the temporary file under its hidden name
// (".<name>.~<random>": created, written, closed, renamed from) and of the
// file's own name once, as the rename to it. A save in place is heard as
// before (written, closed). A failed save removes its temporary file; one
// that the process was killed in the middle of can leave it behind. Any
// thread.

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "common/error.h"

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
};

// Which step failed: finding or making the file, or writing its content.
enum class SaveStep { Open, Write };
struct SaveFailure {
  SaveStep step;
  Error error;
};

std::expected<void, SaveFailure> save_file(const SaveAt& at, std::span<const std::uint8_t> content,
                                           const SaveOptions& options);

// The hidden name a save writes beside `name` before the rename: always
// within NAME_MAX, however long `name` is. `unique` tells saves apart.
std::string temporary_name(std::string_view name, std::string_view unique);

}  // namespace zorva::files
