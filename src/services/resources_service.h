#pragma once
// The core resources service: a page closes what it holds (open files, line
// readers, images, menus, tray icons) by handle. The table itself is shared
// by every service that keeps handles; a page's handles also go when a new
// document commits or the window closes.

#include "calls/command.h"

namespace zorva::services {

calls::Service resources_service();

}  // namespace zorva::services
