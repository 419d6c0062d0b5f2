#pragma once
// The file scope: the paths a user has handed to the application, chosen in
// an open or save dialog or dropped onto a window. This run's scope
// (permissions/run_scope.h) and the one kept for the next runs
// (permissions/remembering_scope.h) implement it; dialogs and drops add to
// it, the file-system service checks against it. Any thread.

#include <span>
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/rooted_path.h"

namespace zorva::shell {

// How a checked path's last name is taken when it is a link: followed, for
// reading and writing what it points to, or as the entry itself, for
// removing, renaming or making it, which must never reach through a link.
enum class LastName { follow, itself };

// One path the user handed over: a file, or a folder (with everything below
// it when `recursive`, else its direct entries).
struct ScopeEntry {
  std::string path;
  bool folder = false;
  bool recursive = false;
};

class FileScope {
 public:
  virtual ~FileScope() = default;
  virtual void allow_file(std::string_view path) = 0;
  // The folder and, with `recursive`, everything below it; else its direct entries.
  virtual void allow_folder(std::string_view path, bool recursive) = 0;
  // What one act of the user handed over (a dialog's files, a drop), as
  // each in turn; a scope that keeps its choices keeps them once for all.
  virtual void allow_all(std::span<const ScopeEntry> choices) {
    for (const ScopeEntry& choice : choices) {
      if (choice.folder) {
        allow_folder(choice.path, choice.recursive);
      } else {
        allow_file(choice.path);
      }
    }
  }
  // The path with its links resolved (see LastName) and split at the folder
  // it is to be opened from, when admitted; else "forbidden path: <path>".
  virtual Result<RootedPath> check(std::string_view path, LastName last = LastName::follow) const = 0;
  // Whether the scope holds `canonical`, a path already free of links (an
  // entry met while walking a tree below an admitted folder).
  virtual bool admits(std::string_view canonical) const = 0;
};

}  // namespace zorva::shell
