#pragma once
// The app's own state files (the window's state, the paths the user chose)
// are written through the one save path (save_file.h), new ones private
// (mode 0600), and by one thread of their own: a user's choice in a dialog
// never waits for a flush on the main thread. Read back with
// common/state_file.h. Any thread.

#include <chrono>
#include <string>
#include <string_view>

#include "common/error.h"

namespace zorva::files {

// Writes `text` to `path` here and now; the folder must be there.
Result<void> write_state_file(const std::string& path, std::string_view text);

// Hands `text` to the writer thread for `path`; a later text for the same
// path that comes before this one is written takes its place. A failure is
// said in one line on standard error, naming `what`.
void write_state_file_later(std::string path, std::string text, std::string what);

// Returns once everything handed over before it is written (a quit, tests),
// or after `most` at the latest.
void flush_state_files(std::chrono::milliseconds most = std::chrono::hours(1));

}  // namespace zorva::files
