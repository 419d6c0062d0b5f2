#include "files/entries_with_status.h"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "common/temporary_names.h"
#include "files/io.h"

namespace zorva::files {
namespace {

// One read of the folder: its records as the kernel wrote them, and what its
// entries came to. The first part writes straight into the answer.
struct Part {
  std::unique_ptr<char[]> records;
  std::size_t size = 0;
  std::string* out = nullptr;
  std::string text;
};

// The parts read so far and how far the writers have taken them.
struct Parts {
  std::mutex mutex;
  std::condition_variable more;
  std::deque<Part> read;  // growing at the back leaves every part where it is
  std::size_t taken = 0;
  bool ended = false;
};

void write_part(int folder, unsigned mask, Part& part, const EntryWriter& write) {
  // About six bytes written for each byte of records (a name of a few
  // characters and its metadata): one allocation for most parts.
  part.out->reserve(part.out->size() + part.size * 6);
  for (std::size_t at = 0; at < part.size;) {
    const auto* record = reinterpret_cast<const struct dirent64*>(part.records.get() + at);
    at += record->d_reclen;
    const std::string_view name = record->d_name;
    if (name == "." || name == ".." || is_temporary_name(name)) continue;  // a save's, not yet in place
    struct statx status;
    const bool looked = io().statx(folder, record->d_name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &status) == 0;
    // The type from the same look as the metadata: the name may have been
    // swapped for something else (a link, say) since the folder was read.
    const auto type = looked ? static_cast<unsigned char>(IFTODT(status.stx_mode)) : record->d_type;
    write(*part.out, name, type, looked ? &status : nullptr);
  }
  part.records.reset();  // a large folder's records need not all stay
}

// Takes parts in turn until none is left and no more will come.
void write_parts(int folder, unsigned mask, Parts& parts, const EntryWriter& write) {
  for (;;) {
    Part* part;
    {
      std::unique_lock lock(parts.mutex);
      parts.more.wait(lock, [&] { return parts.taken < parts.read.size() || parts.ended; });
      if (parts.taken == parts.read.size()) return;
      part = &parts.read[parts.taken++];
    }
    write_part(folder, mask, *part, write);
  }
}

}  // namespace

Result<void> write_entries_with_status(int folder, unsigned mask, std::string& out, const EntryWriter& write) {
  mask |= STATX_TYPE;  // for a file system that gives no type with the name
  Parts parts;
  std::vector<std::jthread> helpers;
  const unsigned most_helpers = std::min(kListingHelpers, std::max(1u, std::thread::hardware_concurrency()) - 1);
  int failed = 0;
  for (;;) {
    auto records = std::make_unique_for_overwrite<char[]>(kListingReadBytes);
    const ssize_t size = io().getdents64(folder, records.get(), kListingReadBytes);
    if (size <= 0) {
      if (size < 0) failed = errno;
      break;
    }
    std::size_t count;
    {
      std::lock_guard lock(parts.mutex);
      Part& part = parts.read.emplace_back(std::move(records), static_cast<std::size_t>(size));
      part.out = parts.read.size() == 1 ? &out : &part.text;
      count = parts.read.size();
    }
    parts.more.notify_one();
    // A second part means a folder worth the threads: one more for each part
    // read, while the reading goes on.
    if (count >= 2 && helpers.size() < most_helpers) {
      try {
        helpers.emplace_back(write_parts, folder, mask, std::ref(parts), std::cref(write));
      } catch (const std::system_error&) {
        // No thread to be had: the ones there are take the parts.
      }
    }
  }
  {
    std::lock_guard lock(parts.mutex);
    parts.ended = true;
  }
  parts.more.notify_all();
  if (!failed) write_parts(folder, mask, parts, write);
  helpers.clear();  // joins: nothing writes into `out` from here on
  if (failed) return fail_errno(failed);
  std::size_t total = out.size();
  for (std::size_t i = 1; i < parts.read.size(); ++i) total += parts.read[i].text.size();
  out.reserve(total);
  for (std::size_t i = 1; i < parts.read.size(); ++i) out += parts.read[i].text;
  return {};
}

}  // namespace zorva::files
