#pragma once
// What a change-notification service delivers: change records and watch errors.

#include <string>
#include <variant>
#include <vector>

#include "watch/change_kind.h"

namespace zorva::watch {

struct ChangeRecord {
  ChangeKind kind;
  std::vector<std::string> paths;  // absolute; raw bytes from the file system
};

struct WatchError {
  std::string message;
  std::vector<std::string> paths;
};

using WatchItem = std::variant<ChangeRecord, WatchError>;

// The message, then " about [" and the paths in diagnostic quotes, "]" when
// there are paths: No path was found. about ["/tmp/none"]
std::string error_text(const WatchError& error);

// The fs-change payload: {"kind":"Create(File)","paths":["/data/a.md"]}
std::string fs_change_payload(const ChangeRecord& record);

}  // namespace zorva::watch
