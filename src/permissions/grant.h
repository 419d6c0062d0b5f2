#pragma once
// The page's permission grant: which shell-service commands the `main` window
// may call while it shows a local page. Fixed at build time.

#include "shell/grant.h"

namespace zorva::permissions {

shell::ResolvedGrant resolved_grant();

}  // namespace zorva::permissions
