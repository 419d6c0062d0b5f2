#pragma once
// Walking a folder's tree depth first, never following a link, to any depth
// within a small, fixed number of open folders. Any thread.

#include <functional>
#include <string>
#include <string_view>

#include "common/error.h"

namespace zorva::files {

// Asked of each entry below the top folder, by its path relative to the top
// ("sub/.git"), before the walk acts on it; a failure stops the walk and is
// returned as it is.
using EntryCheck = std::function<Result<void>(std::string_view relative)>;

// Checks every entry below the folder `name` in `parent` and changes nothing.
Result<void> check_tree_at(int parent, const std::string& name, const EntryCheck& check);

// Removes the folder `name` in `parent` and everything in it, each entry
// checked first when `check` is given. A name that vanishes meanwhile is not
// an error; one replaced by a file or a link loses only that.
Result<void> remove_tree_at(int parent, const std::string& name, const EntryCheck& check = {});

}  // namespace zorva::files
