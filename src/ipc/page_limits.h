#pragma once
// What one page may hold at once. Generous for real use; a page past a limit
// gets a clear error naming it, and keeps everything it already holds.

#include <cstddef>
#include <cstdint>
#include <string>

#include "ipc/resource_table.h"

namespace zorva::ipc {

// Open files and line readers of one page (each holds a descriptor). The
// process raises its own descriptor limit to the system's at start-up, far
// above this.
inline constexpr std::size_t kMaxOpenFilesPerPage = 1024;

inline constexpr PageLimit kOpenFilesLimit{
    [](const Resource& resource) -> std::uint64_t { return resource.holds_descriptor(); }, kMaxOpenFilesPerPage,
    [](std::uint64_t held, std::uint64_t, std::uint64_t) {
      return "this page already holds " + std::to_string(held) +
             " open files and line readers, the most one page may hold; close some first";
    }};

// The pixels of one page's images together (4 bytes each): one image of the
// largest size one may have, or a thousand icons of 256 x 256.
inline constexpr std::uint64_t kMaxImagePixelsPerPage = 64ull * 1000 * 1000;

inline constexpr PageLimit kImagePixelsLimit{
    [](const Resource& resource) { return resource.pixels(); }, kMaxImagePixelsPerPage,
    [](std::uint64_t held, std::uint64_t adding, std::uint64_t most) {
      return "this page's images already hold " + std::to_string(held) + " pixels; " + std::to_string(adding) +
             " more would pass the most one page may hold (" + std::to_string(most) + "); close some first";
    }};

// Tray icons of one page. Desktops show a handful at most; each is objects on
// the session bus and an icon file on disk.
inline constexpr std::size_t kMaxTrayIconsPerPage = 32;

inline constexpr PageLimit kTrayIconsLimit{
    [](const Resource& resource) -> std::uint64_t { return resource.is_tray_icon(); }, kMaxTrayIconsPerPage,
    [](std::uint64_t held, std::uint64_t, std::uint64_t) {
      return "this page already holds " + std::to_string(held) +
             " tray icons, the most one page may hold; remove some first";
    }};

}  // namespace zorva::ipc
