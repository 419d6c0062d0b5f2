#pragma once
// A folder's entries flushed (fsync) after a save renamed a file in it, on a
// thread of its own: the save's caller has its answer once the new content
// is flushed and renamed into place, and the new name is made to survive a
// power cut a moment later, without a second wait on the disk's journal in
// every save. Until then a power cut leaves the old content, never a stump.
// A quit waits for what is pending (it counts as a save in flight). Any
// thread.

#include "common/unique_fd.h"

namespace zorva::files {

// Takes over `folder`, a descriptor opened O_RDONLY | O_DIRECTORY, and
// flushes it soon; a folder already waiting is flushed once for both.
void flush_folder_soon(UniqueFd folder);

}  // namespace zorva::files
