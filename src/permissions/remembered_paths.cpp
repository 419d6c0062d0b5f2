/*
 * Writes remembered paths to JSON, reads them back, and ties each to the file system object it
 * named. An entry is made by identify() from what is on disk at that moment, and
 * still_names_the_same() later looks again and compares. The list is ordered newest first, and
 * both the parser and put_first() rely on that when they cut it to its bound.
 */
#include "permissions/remembered_paths.h"

#include <simdjson.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/text.h"
#include "calls/json_writer.h"
#include "permissions/run_scope.h"

namespace zorva::permissions {
namespace {

constexpr std::string_view kFileUrl = "file://";

}  // namespace

std::string remembered_paths_json(std::span<const RememberedPath> paths) {
  std::string out = "{\"paths\":[";
  for (const RememberedPath& entry : paths) {
    // The text ends in '[' only before the first entry, since each entry ends in '}'.
    if (out.back() != '[') out += ',';
    out += "\n{\"url\":" + json::quoted(std::string(kFileUrl) + percent_encode_path(entry.path)) +
           ",\"folder\":" + (entry.folder ? "true" : "false") +
           ",\"recursive\":" + (entry.recursive ? "true" : "false") + ",\"device\":" + std::to_string(entry.device) +
           ",\"inode\":" + std::to_string(entry.inode) +
           (entry.born_ns ? ",\"born\":" + std::to_string(*entry.born_ns) : std::string()) +
           (entry.owner ? ",\"owner\":" + std::to_string(*entry.owner) : std::string()) + "}";
  }
  return out + "\n]}\n";
}

// One malformed entry fails the whole text, so no partial list comes back.
Result<std::vector<RememberedPath>> parse_remembered_paths(std::string_view text) {
  simdjson::dom::parser parser;
  simdjson::dom::object object;
  simdjson::dom::array list;
  if (parser.parse(simdjson::padded_string(text)).get(object) || object["paths"].get(list))
    return fail("not a list of paths");
  std::vector<RememberedPath> paths;
  for (const simdjson::dom::element item : list) {
    // The newest come first, so stopping here leaves out the oldest; entries past the bound are
    // not even checked.
    if (paths.size() == kMostRememberedPaths) break;
    std::string_view url;
    RememberedPath entry;
    if (item["url"].get(url) || item["folder"].get(entry.folder) || item["recursive"].get(entry.recursive) ||
        item["device"].get(entry.device) || item["inode"].get(entry.inode) || !url.starts_with(kFileUrl))
      return fail("an entry that is not a remembered path");
    auto path = percent_decode(url.substr(kFileUrl.size()));
    // A NUL would end the path early in c_str(), so the system would look at a different path from
    // the one kept here.
    if (!path || !path->starts_with('/') || path->find('\0') != std::string::npos)
      return fail("an entry that is not a remembered path");
    entry.path = std::move(*path);
    // Kept since birth times and owners are: an earlier store has neither.
    std::int64_t born = 0;
    std::uint64_t owner = 0;
    if (!item["born"].get(born)) entry.born_ns = born;
    // An owner too large for 32 bits is left none rather than cut down to some other user's id.
    if (!item["owner"].get(owner) && owner <= UINT32_MAX) entry.owner = static_cast<std::uint32_t>(owner);
    paths.push_back(std::move(entry));
  }
  return paths;
}

namespace {

// A link at the end of the path is described itself, not its target, which is what lets
// still_names_the_same() see and refuse it.
Result<struct statx> look_at(const std::string& path) {
  struct statx info {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
    return fail_errno(errno);
  return info;
}

}  // namespace

Result<RememberedPath> identify(std::string_view path, bool recursive) {
  auto prepared = prepare_path(path);
  if (!prepared) return std::unexpected(prepared.error());
  auto info = look_at(*prepared);
  if (!info) return std::unexpected(info.error());
  const bool folder = S_ISDIR(info->stx_mode);
  const files::FileIdentity identity = files::identity_of(*info);
  return RememberedPath{.path = std::move(*prepared),
                        .folder = folder,
                        .recursive = folder && recursive,
                        .device = identity.device,
                        .inode = identity.inode,
                        .born_ns = identity.born_ns,
                        .owner = identity.owner};
}

bool still_names_the_same(const RememberedPath& entry) {
  const auto prepared = prepare_path(entry.path);
  // Preparing the path again must give the same text.
  if (!prepared || *prepared != entry.path) return false;  // a link on the way now
  const auto info = look_at(entry.path);
  if (!info || S_ISLNK(info->stx_mode) || S_ISDIR(info->stx_mode) != entry.folder) return false;
  const files::FileIdentity now = files::identity_of(*info);
  // A missing birth time falls back to the one just read and so compares equal; a missing owner
  // must be the process's effective user. An entry kept with owner 1000 fails once the object
  // belongs to 1001.
  return now.device == entry.device && now.inode == entry.inode && now.born_ns == entry.born_ns.value_or(now.born_ns) &&
         now.owner == entry.owner.value_or(::geteuid());
}

bool follow_replacement(std::vector<RememberedPath>& paths, const files::FileIdentity& before,
                        const files::FileIdentity& after) {
  bool followed = false;
  for (RememberedPath& entry : paths) {
    // The loop goes on after a match, because hard links let several kept paths share one device
    // and inode.
    if (entry.folder || entry.device != before.device || entry.inode != before.inode) continue;
    entry.device = after.device;
    entry.inode = after.inode;
    entry.born_ns = after.born_ns;
    entry.owner = after.owner;
    followed = true;
  }
  return followed;
}

// The recursive flag is merged before the older entry is erased, as it would be lost otherwise.
// Choosing /a with its tree and later without it keeps the tree, but only while device and inode
// are the same; a new folder at /a starts with what was asked. A 65th path pushes out the last
// one.
void put_first(std::vector<RememberedPath>& paths, RememberedPath entry) {
  for (const RememberedPath& kept : paths)  // chosen with its tree once, the same folder keeps it
    if (kept.path == entry.path && kept.device == entry.device && kept.inode == entry.inode)
      entry.recursive = entry.recursive || kept.recursive;
  std::erase_if(paths, [&](const RememberedPath& kept) { return kept.path == entry.path; });
  paths.insert(paths.begin(), std::move(entry));
  if (paths.size() > kMostRememberedPaths) paths.resize(kMostRememberedPaths);
}

}  // namespace zorva::permissions
