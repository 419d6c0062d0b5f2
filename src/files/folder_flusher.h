#pragma once
// A folder's entries flushed (fsync) after a save renamed a file in it, on a
// thread of its own: the save's caller has its answer once the new content
// is flushed and renamed into place, and the new name is made to survive a
// power cut a moment later (within kGather and the flush itself), once for
// all the saves in that folder meanwhile, so that a burst of saves does not
// wait on the disk's journal twice each. Until then a power cut leaves the
// old content, never a stump. A quit waits for what is pending (it counts as
// a save in flight). Any thread.

#include <chrono>

#include "files/temporary_records.h"

namespace zorva::files {

// How long a flush waits for more saves to join it.
inline constexpr std::chrono::milliseconds kGather{10};

// Flushes the folder open as `folder` (any descriptor of it, O_PATH too;
// `key` its device and inode) soon; a folder already waiting is flushed once
// for both. A folder the process may only pass through cannot be opened to
// flush: its file system commits the rename in its own time.
void flush_folder_soon(int folder, FolderKey key);

}  // namespace zorva::files
