#pragma once
// The names of the app's own temporary files (a save's new content before
// its rename), so that no listing and no watcher shows them to a page: those
// in use, and the last 1,024 that are gone, for a watcher that hears of one
// after the save ended. Names carry 48 random bits, so a user's file that
// merely looks alike is not passed over. Any thread.

#include <string_view>

namespace zorva {

// Before the file is made.
void note_temporary_name(std::string_view name);
// Once it is renamed into place or removed.
void end_temporary_name(std::string_view name);
// Whether `name` (one component) is, or lately was, one of them.
bool is_temporary_name(std::string_view name);

}  // namespace zorva
