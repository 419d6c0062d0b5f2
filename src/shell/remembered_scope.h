#pragma once
// The user's earlier choices of paths, as the page may see and take back
// what is kept for the next runs (see permissions/remembering_scope.h).
// Any thread.

#include <string_view>
#include <vector>

#include "shell/file_scope.h"

namespace zorva::shell {

class RememberedScope {
 public:
  virtual ~RememberedScope() = default;
  // Newest first.
  virtual std::vector<ScopeEntry> remembered() const = 0;
  // Takes `path` (as remembered() lists it) out of what is kept and out of
  // the file scope, now; false when it was not kept.
  virtual bool forget(std::string_view path) = 0;
  virtual void forget_all() = 0;
};

}  // namespace zorva::shell
