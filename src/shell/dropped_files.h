#pragma once
// The files of a drop as the page's own HTML drag and drop gets them: as File
// objects in the drop event's dataTransfer, made by the page's transport
// (page_scripts/file_drops.js). What a drop gives is bounded: the page is
// told of at most kMostDroppedFiles entries, and the contents it gets add up
// to at most kMostDroppedFileBytes; a file past that bound is left out of the
// page's Files (the app's "drag-drop" event still names every path). The
// page reads the contents through read_dropped_file, on its file worker.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "calls/command.h"
#include "calls/page_session.h"
#include "common/error.h"
#include "shell/core/session_store.h"

namespace zorva::shell {

inline constexpr std::size_t kMostDroppedFiles = 1024;
inline constexpr std::uint64_t kMostDroppedFileBytes = std::uint64_t{64} << 20;

struct DroppedFile {
  std::string path;  // as dropped: any bytes
  std::string name;  // its last component
  std::uint64_t size = 0;
  std::int64_t modified_ms = 0;  // since the epoch
  std::string type;              // its MIME type by name, empty when not known
  bool folder = false;           // a folder: a File with no content, as a browser gives one
  // Which file it was at the drop: a read finds this one or none, whatever
  // was put at its path since (a link to another file, say).
  std::uint64_t device = 0, inode = 0;
};

// `type_of(name)`: the MIME type of a file so named, or empty.
using TypeByName = std::function<std::string(const std::string& name)>;

// What the page gets of `paths`, in drop order, within the bounds: regular
// files and folders that still exist (links followed); a device, a FIFO or a
// socket is left out, and so is a file whose content would take the drop's
// past kMostDroppedFileBytes.
std::vector<DroppedFile> page_files(const std::vector<std::string>& paths, const TypeByName& type_of);

// The entries as the page's transport reads them:
// [{"name":…,"size":…,"type":…,"lastModified":…,"folder":…},…]
std::string page_files_json(const std::vector<DroppedFile>& files);

// At most `file.size` bytes of the regular file that was at `file.path` at
// the drop (a file that grew since gives what it held then); anything put in
// its place since is refused.
Result<std::string> read_dropped(const DroppedFile& file);

// The latest drops on each page, for it to read: only what was dropped on
// that page, and only while its document lasts. Any thread.
class DroppedFiles final : public core::SessionStore {
 public:
  static constexpr std::size_t kKeptDrops = 8;  // per page; an older drop can no longer be read

  // Keeps `files` as the page's latest drop; its number, which the page names it by.
  std::uint64_t keep(const calls::PageRef& page, std::vector<DroppedFile> files);
  // File `index` of drop `drop` on `page`, while kept.
  std::optional<DroppedFile> find(const calls::PageRef& page, std::uint64_t drop, std::size_t index) const;
  void end_session(const calls::PageRef& page) override;

 private:
  struct Drop {
    std::uint64_t number = 0;
    std::vector<DroppedFile> files;
  };
  mutable std::mutex mutex_;
  std::uint64_t next_drop_ = 1;                       // guarded by mutex_
  std::map<calls::PageRef, std::deque<Drop>> drops_;  // guarded by mutex_
};

// The shell's command read_dropped_file {drop, index}: the content of a file
// the calling page was given at its drop, as bytes.
calls::Command read_dropped_file_command(std::shared_ptr<const DroppedFiles> drops);

}  // namespace zorva::shell
