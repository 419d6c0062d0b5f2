#pragma once
// The file scope with a memory: what the user hands over joins the scope and
// is kept in a file of the app's state folder; at the next start what is kept
// joins the scope again while it still names what it named (see
// remembered_paths.h), and the rest is forgotten. Any thread.

#include <mutex>
#include <string>
#include <vector>

#include "permissions/run_scope.h"
#include "permissions/remembered_paths.h"
#include "shell/file_scope.h"
#include "shell/remembered_scope.h"

namespace zorva::permissions {

class RememberingScope final : public shell::FileScope, public shell::RememberedScope {
 public:
  // Until it is kept somewhere (keep_in), it remembers only for this run.
  RememberingScope() = default;

  // Admits again what the file at `store` keeps and still stands, forgets
  // the rest, and keeps every later choice there. A file that cannot be read
  // is said in one line on standard error and replaced at the next choice.
  void keep_in(std::string store);

  void allow_file(std::string_view path) override;
  void allow_folder(std::string_view path, bool recursive) override;
  // Kept with one write of the store, however many there are.
  void allow_all(std::span<const shell::ScopeEntry> choices) override;
  Result<RootedPath> check(std::string_view path, shell::LastName last) const override {
    return scope_.check(path, last);
  }
  bool admits(std::string_view canonical) const override { return scope_.admits(canonical); }

  std::vector<shell::ScopeEntry> remembered() const override;
  bool forget(std::string_view path) override;
  void forget_all() override;

  // A save put `after` in the place of `before` (see files::listen_for_replacements):
  // a remembered file stays remembered.
  void followed(const files::FileIdentity& before, const files::FileIdentity& after);

 private:
  // Keeps `choices` (already in the scope), newest last, in one write.
  void remember(std::span<const shell::ScopeEntry> choices);
  // Hands the list to the state writer, which says on standard error when it
  // cannot keep it. Under mutex_.
  void store_locked() const;

  RunScope scope_;
  mutable std::mutex mutex_;
  std::string store_;                  // guarded by mutex_
  std::vector<RememberedPath> paths_;  // newest first; guarded by mutex_
};

}  // namespace zorva::permissions
