/*
 * Computes POSIX-style paths purely from their text. Normalize, join and resolve share one
 * component walk, which returns no leading or trailing slash, so its callers put those back.
 * Dirname and basename cut at the last slash once trailing slashes are gone, and extname works on
 * the basename. The results are new strings that do not refer to the input.
 */
#include "services/posix_path.h"

#include <algorithm>

namespace zorva::services {
namespace {

// Stops at one character so that the root survives: "///" becomes "/", not "".
std::string_view without_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

// The components with "." dropped and ".." applied; a ".." that climbs past
// the start is kept when `above_root` allows it, else dropped.
std::string normalize_components(std::string_view path, bool above_root) {
  // These are views into `path`, used as a stack and copied into `out` before returning.
  std::vector<std::string_view> kept;
  std::size_t start = 0;
  while (start <= path.size()) {
    // At the last component `find` gives npos, which is clamped to the size. `start` then becomes
    // size + 1 and ends the loop.
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A kept ".." cannot be cancelled by another: "../../a" keeps both, while "a/../../b" gives
      // "../b", or "b" when `above_root` is false.
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
      } else if (above_root) {
        kept.push_back(part);
      }
      continue;
    }
    kept.push_back(part);
  }
  std::string out;
  for (const std::string_view part : kept) {
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

}  // namespace

bool path_is_absolute(std::string_view path) { return path.starts_with('/'); }

std::string path_basename(std::string_view path, std::string_view ext) {
  path = without_trailing_slashes(path);
  if (path == "/") return "";
  const std::size_t slash = path.rfind('/');
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // A name equal to `ext` stays whole: ".txt" with ext ".txt" gives ".txt", not "".
  if (!ext.empty() && base != ext && base.ends_with(ext)) base.remove_suffix(ext.size());
  return std::string(base);
}

std::string path_dirname(std::string_view path) {
  if (path.empty()) return ".";
  path = without_trailing_slashes(path);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // The cut can leave more slashes at the end: "/a//b" is cut to "/a/", then trimmed to "/a".
  return std::string(slash == 0 ? "/" : without_trailing_slashes(path.substr(0, slash)));
}

std::string path_extname(std::string_view path) {
  const std::string base = path_basename(path);
  const std::size_t dot = base.rfind('.');
  // A name that is only dots before its last dot (".bashrc", "..") has none.
  if (dot == std::string::npos || base.find_first_not_of('.') > dot) return "";
  return base.substr(dot);
}

std::string path_normalize(std::string_view path) {
  if (path.empty()) return ".";
  const bool absolute = path_is_absolute(path);
  const bool trailing = path.ends_with('/');
  std::string out = normalize_components(path, !absolute);
  if (out.empty() && !absolute) out = ".";
  // An empty `out` here means the root, which gets its only slash below, so "/" does not become
  // "//". A relative "./" stays "./".
  if (!out.empty() && trailing) out += '/';
  return absolute ? "/" + out : out;
}

std::string path_join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return joined.empty() ? "." : path_normalize(joined);
}

std::string path_resolve(const std::vector<std::string>& parts, std::string_view cwd) {
  std::string resolved;
  // For {"/a", "/b", "c"} this builds "c", then "/b/c", and stops there, so "/a" is never used.
  for (auto part = parts.rbegin(); part != parts.rend() && !path_is_absolute(resolved); ++part) {
    if (part->empty()) continue;
    resolved = resolved.empty() ? *part : *part + "/" + resolved;
  }
  if (!path_is_absolute(resolved)) resolved = std::string(cwd) + "/" + resolved;
  // Any ".." above the root is dropped, and "/a/.." gives just "/".
  return "/" + normalize_components(resolved, false);
}

}  // namespace zorva::services
