#include "permissions/remembered_paths.h"

#include <simdjson.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "common/text.h"
#include "ipc/json_writer.h"
#include "permissions/file_scope.h"

namespace zorva::permissions {
namespace {

constexpr std::string_view kFileUrl = "file://";

}  // namespace

std::string remembered_paths_json(std::span<const RememberedPath> paths) {
  std::string out = "{\"paths\":[";
  for (const RememberedPath& entry : paths) {
    if (out.back() != '[') out += ',';
    out += "\n{\"url\":" + json::quoted(std::string(kFileUrl) + percent_encode_path(entry.path)) +
           ",\"folder\":" + (entry.folder ? "true" : "false") +
           ",\"recursive\":" + (entry.recursive ? "true" : "false") +
           ",\"device\":" + std::to_string(entry.device) + ",\"inode\":" + std::to_string(entry.inode) + "}";
  }
  return out + "\n]}\n";
}

Result<std::vector<RememberedPath>> parse_remembered_paths(std::string_view text) {
  simdjson::dom::parser parser;
  simdjson::dom::object object;
  simdjson::dom::array list;
  if (parser.parse(simdjson::padded_string(text)).get(object) || object["paths"].get(list))
    return fail("not a list of paths");
  std::vector<RememberedPath> paths;
  for (const simdjson::dom::element item : list) {
    if (paths.size() == kMostRememberedPaths) break;
    std::string_view url;
    RememberedPath entry;
    if (item["url"].get(url) || item["folder"].get(entry.folder) || item["recursive"].get(entry.recursive) ||
        item["device"].get(entry.device) || item["inode"].get(entry.inode) || !url.starts_with(kFileUrl))
      return fail("an entry that is not a remembered path");
    auto path = percent_decode(url.substr(kFileUrl.size()));
    if (!path || !path->starts_with('/') || path->find('\0') != std::string::npos)
      return fail("an entry that is not a remembered path");
    entry.path = std::move(*path);
    paths.push_back(std::move(entry));
  }
  return paths;
}

Result<RememberedPath> identify(std::string_view path, bool recursive) {
  auto prepared = prepare_path(path);
  if (!prepared) return std::unexpected(prepared.error());
  struct stat info {};
  if (::lstat(prepared->c_str(), &info) != 0) return fail_errno(errno);
  const bool folder = S_ISDIR(info.st_mode);
  return RememberedPath{.path = std::move(*prepared),
                        .folder = folder,
                        .recursive = folder && recursive,
                        .device = static_cast<std::uint64_t>(info.st_dev),
                        .inode = static_cast<std::uint64_t>(info.st_ino)};
}

bool still_names_the_same(const RememberedPath& entry) {
  const auto prepared = prepare_path(entry.path);
  if (!prepared || *prepared != entry.path) return false;  // a link on the way now
  struct stat info {};
  return ::lstat(entry.path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode) &&
         S_ISDIR(info.st_mode) == entry.folder && static_cast<std::uint64_t>(info.st_dev) == entry.device &&
         static_cast<std::uint64_t>(info.st_ino) == entry.inode;
}

void put_first(std::vector<RememberedPath>& paths, RememberedPath entry) {
  for (const RememberedPath& kept : paths)  // chosen with its tree once, the same folder keeps it
    if (kept.path == entry.path && kept.device == entry.device && kept.inode == entry.inode)
      entry.recursive = entry.recursive || kept.recursive;
  std::erase_if(paths, [&](const RememberedPath& kept) { return kept.path == entry.path; });
  paths.insert(paths.begin(), std::move(entry));
  if (paths.size() > kMostRememberedPaths) paths.resize(kMostRememberedPaths);
}

}  // namespace zorva::permissions
