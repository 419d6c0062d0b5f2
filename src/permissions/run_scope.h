#pragma once
// The file-system service's run-time scope: the paths the user chose in a
// dialog or dropped on the window, and nothing else. It starts empty, only
// grows, and lasts until the process ends. Any thread (guarded by its lock).
//
// A path is checked in its prepared form: symbolic links resolved, canonical
// and absolute. For a path that does not exist yet, the nearest existing
// ancestor is resolved and the remaining names appended, so a link under a
// chosen folder cannot lead a new file outside it.

#include <functional>
#include <optional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/error.h"
#include "shell/file_scope.h"

namespace zorva::permissions {


// Repeated separators and "." components removed, no trailing "/"; ".." is
// left as it is.
std::string lexically_clean(std::string_view path);

// The form a path is checked in (see above). Relative paths are taken from the
// working directory. Fails with the system's text when a link loops or a
// folder on the way cannot be read.
Result<std::string> prepare_path(std::string_view path);

// Each choice stands for the patterns escape_pattern(path) (the path itself),
// + "/*" (a folder's direct entries) or + "/**" (everything below it), for the
// path as received and in canonical form. They are kept as paths indexed by
// reach, so that a check costs a few lookups per name of the path however
// many choices a long session has made; the decisions are those of the
// patterns under the run-time rules (no wildcard matches a leading ".").
class RunScope final : public shell::FileScope {
 public:
  // `case_sensitive`: whether the file system tells names apart by case (it
  // does on Linux; folding would let a differently cased name that the user
  // never chose pass).
  explicit RunScope(bool case_sensitive = true) : fold_case_(!case_sensitive) {}

  // The path itself.
  void allow_file(std::string_view path) override;
  // The folder and, with `recursive`, everything below it; otherwise its
  // direct entries only.
  void allow_folder(std::string_view path, bool recursive) override;

  // Takes back the choices of `path`, in whatever reach: it, and what it
  // reached, are refused from now on unless another choice covers them.
  void forget(std::string_view path);

  // The prepared path, split at the folder that admits it (the chosen folder
  // for what lies below it, the parent for a path chosen itself), when the
  // scope holds it, else "forbidden path: <path>". A path ending in "/" or
  // "/." names a folder only.
  Result<RootedPath> check(std::string_view path, shell::LastName last = shell::LastName::follow) const override;
  bool admits(std::string_view canonical) const override;

 private:
  enum class Reach { itself, entries, tree };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  using PathSet = std::unordered_set<std::string, Hash, std::equal_to<>>;

  void add(std::string_view path, Reach reach);
  // Where the folder to open from ends in `key` (the position of the "/"
  // after it), when a choice covers `key`. Under mutex_.
  std::optional<std::size_t> holds(std::string_view key) const;
  std::string key(std::string path) const;

  const bool fold_case_;
  mutable std::mutex mutex_;
  PathSet itself_, entries_, trees_;  // guarded by mutex_
};

}  // namespace zorva::permissions
