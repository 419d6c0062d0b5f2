#pragma once
#include <string_view>

#include "common/error.h"
#include "ipc/app_handle.h"

namespace zorva::watch {

// Starts a recursive watch of `path` and a watcher thread that emits
// "fs-change" with an FsChangeEvent payload for every change record, and
// writes "Watch error: ..." to standard error for every later watch error.
// The watch lasts until the process ends. On failure nothing is left behind;
// when a thread cannot be started the failure is "failed to spawn thread".
Result<void> watch_directory(const ipc::AppHandle& app, std::string_view path);

inline constexpr std::string_view kFsChangeEvent = "fs-change";

}  // namespace zorva::watch
