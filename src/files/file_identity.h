#pragma once
// What tells one file system object from another that later takes its place
// or its inode: the device and inode, the birth time where the file system
// keeps one, and the owner.

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdint>

namespace zorva::files {

struct FileIdentity {
  std::uint64_t device = 0, inode = 0;
  std::int64_t born_ns = 0;  // 0 where the file system keeps no birth time
  std::uint32_t owner = 0;
  bool operator==(const FileIdentity&) const = default;
};

// From a statx record asked for STATX_BASIC_STATS | STATX_BTIME.
inline FileIdentity identity_of(const struct statx& info) {
  return {.device = makedev(info.stx_dev_major, info.stx_dev_minor),  // as st_dev has it
          .inode = info.stx_ino,
          .born_ns = (info.stx_mask & STATX_BTIME)
                         ? std::int64_t{info.stx_btime.tv_sec} * 1'000'000'000 + info.stx_btime.tv_nsec
                         : 0,
          .owner = info.stx_uid};
}

}  // namespace zorva::files
