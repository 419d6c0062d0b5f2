#pragma once

#include <algorithm>
// Checks on path texts shared by everything that takes a path from the page.
// They look at the text only; nothing here touches the disk.

#include <string_view>

#include "common/error.h"

namespace zorva {

// A NUL can never reach the system: it would silently cut the path short.
inline bool has_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

// The failure of any path that holds a NUL.
inline std::unexpected<Error> fail_nul() { return fail("file name contained an unexpected NUL byte"); }

// Whether `path` is `dir` itself or lies below it, by whole components:
// "/a/b" is below "/a" and "/a/", but "/ab" is not below "/a".
// Whether a "/"-separated path has a ".." component.
inline bool has_dot_dot_component(std::string_view path) {
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

inline bool is_below_or_same(std::string_view path, std::string_view dir) {
  if (!path.starts_with(dir)) return false;
  return path.size() == dir.size() || dir.ends_with('/') || path[dir.size()] == '/';
}

}  // namespace zorva
