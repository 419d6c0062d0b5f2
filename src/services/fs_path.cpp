#include "services/fs_path.h"

#include <algorithm>
#include <cctype>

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

// The path a file URL names, parsed as a URL parser reads one: tabs and line
// breaks are dropped, "\\" counts as "/", the authority (after "//") is a
// host compared without case, and a path that does not start with "/" is
// taken from the root ("file:x" is "/x"). None when it names another host or
// its path does not decode.
std::optional<std::string> file_url_path(std::string_view after_scheme) {
  std::string rest;
  for (const char c : after_scheme) {
    if (c == '\t' || c == '\n' || c == '\r') continue;
    rest += c == '\\' ? '/' : c;
  }
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::string_view path = rest;
  if (path.starts_with("//")) {
    path.remove_prefix(2);
    const std::size_t slash = path.find('/');
    const auto host = percent_decode(path.substr(0, slash));
    if (!host) return std::nullopt;
    if (!host->empty() && ascii_lower(*host) != "localhost") return std::nullopt;
    path = slash == std::string_view::npos ? std::string_view("/") : path.substr(slash);
  }
  const auto decoded = percent_decode(path);
  if (!decoded || decoded->find('\0') != std::string::npos) return std::nullopt;
  return decoded->starts_with('/') ? *decoded : "/" + *decoded;
}

}  // namespace

Result<std::string> path_from_argument(std::string_view text) {
  std::string path(text);
  if (const auto scheme = scheme_of(text); scheme && scheme->size() > 1) {
    auto named = ascii_lower(*scheme) == "file" ? file_url_path(text.substr(scheme->size() + 1)) : std::nullopt;
    if (!named) return fail("URL is not a valid path");
    path = std::move(*named);
  }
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
  return *folder + (folder->ends_with('/') ? "" : "/") + path;
}

}  // namespace zorva::services
