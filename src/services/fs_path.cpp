/*
 * Turns a path argument into a plain path and, when a base folder is given, places it below that
 * folder. path_from_argument does the refusing; resolve_against only joins, so its input should
 * have passed through the former first.
 */
#include "services/fs_path.h"

#include <algorithm>
#include <cctype>

#include "common/file_url_path.h"
#include "common/paths.h"
#include "common/text.h"

namespace zorva::services {
namespace {

// The URL scheme at the start of `text` (letters, then letters, digits, "+",
// "-", "."), up to its ":", if there is one.
std::optional<std::string_view> scheme_of(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const std::string_view scheme = text.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return std::nullopt;
  const bool valid = std::ranges::all_of(
      scheme, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; });
  return valid ? std::optional(scheme) : std::nullopt;
}

}  // namespace

Result<std::string> path_from_argument(std::string_view text) {
  std::string path(text);
  if (const auto scheme = scheme_of(text); scheme && scheme->size() > 1) {
    auto named = ascii_lower(*scheme) == "file" ? file_url_path(text.substr(scheme->size() + 1)) : std::nullopt;
    if (!named) return fail("URL is not a valid path");
    path = std::move(*named);
  }
  // Both checks follow the decoding, so that escaped dots in a file URL are caught too.
  if (has_nul(path)) return fail_nul();
  if (has_dot_dot_component(path)) return fail(std::string(kTraversalRefused));
  return path;
}

Result<std::string> resolve_against(const std::string& path, std::optional<BaseDirectory> base,
                                    const FolderSources& sources) {
  if (!base || path.starts_with('/')) return path;
  auto folder = resolve_base_directory(*base, sources);
  if (!folder) return std::unexpected(folder.error());
  if (path.empty()) return *folder;
  // "/home/u" and "a" give "/home/u/a"; the folder "/" gives "/a".
  return *folder + (folder->ends_with('/') ? "" : "/") + path;
}

}  // namespace zorva::services
