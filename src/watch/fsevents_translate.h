#pragma once
// macOS: how one FSEvents notification (a path and its flags) becomes change
// records. A plain function with no macOS dependency, for the macOS backend.

#include <cstdint>
#include <string_view>
#include <vector>

#include "watch/change.h"

namespace zorva::watch::fsevents {

// kFSEventStreamEventFlag* values.
inline constexpr std::uint32_t kMustScanSubDirs = 0x1;
inline constexpr std::uint32_t kUserDropped = 0x2;
inline constexpr std::uint32_t kKernelDropped = 0x4;
inline constexpr std::uint32_t kHistoryDone = 0x10;
inline constexpr std::uint32_t kRootChanged = 0x20;
inline constexpr std::uint32_t kMount = 0x40;
inline constexpr std::uint32_t kUnmount = 0x80;
inline constexpr std::uint32_t kItemCreated = 0x100;
inline constexpr std::uint32_t kItemRemoved = 0x200;
inline constexpr std::uint32_t kItemInodeMetaMod = 0x400;
inline constexpr std::uint32_t kItemRenamed = 0x800;
inline constexpr std::uint32_t kItemModified = 0x1000;
inline constexpr std::uint32_t kItemFinderInfoMod = 0x2000;
inline constexpr std::uint32_t kItemChangeOwner = 0x4000;
inline constexpr std::uint32_t kItemXattrMod = 0x8000;
inline constexpr std::uint32_t kItemIsFile = 0x10000;
inline constexpr std::uint32_t kItemIsDir = 0x20000;
inline constexpr std::uint32_t kItemIsSymlink = 0x40000;
inline constexpr std::uint32_t kOwnEvent = 0x80000;
inline constexpr std::uint32_t kItemIsHardlink = 0x100000;
inline constexpr std::uint32_t kItemIsLastHardlink = 0x200000;
inline constexpr std::uint32_t kItemCloned = 0x400000;

// Records for one notification, in a fixed order, each with `path` as its only
// path. Nothing for a path outside `watched_real_path` (compared by whole
// components) and nothing for a history-done notification.
std::vector<ChangeRecord> translate(std::string_view watched_real_path, std::string_view path,
                                    std::uint32_t flags);

}  // namespace zorva::watch::fsevents
