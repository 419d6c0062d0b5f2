#pragma once
// The records of the temporary files that saves make (see save_file.h), so
// that what a killed run leaves behind goes at the next start, and nothing
// else does. Each process that saves draws a random token of its own, which
// every temporary name it makes carries, and keeps one record file of that
// name in the app's state folder, locked while the process lives: the
// folders it makes temporary files in, each written before the first is
// made there. A save in a folder already recorded writes nothing, so a
// save's cost stays that of its own file. A record that no process holds is
// what a run left that ended. Where no folder for records is set (tests,
// tools), names are known only in memory (temporary_names.h).
//
// Quitting is told here too: saves still writing a temporary file stop at
// their next piece and remove it, and the process waits for what is in
// flight to end. Any thread.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/unique_fd.h"

namespace zorva::files {

// Keeps the records in `folder` (made, private, where missing) from now on,
// first removing what earlier runs left: for each record no live process
// holds, in each folder it names (the very folder recorded: the same device
// and inode, reached with no link on the way), the regular files of this
// user whose names carry the record's token in a save's form; then the
// record. Once
// at start, under the single-instance claim; says on standard error what it
// cannot do.
void keep_temporary_records_in(const std::string& folder);

// A folder, as its device and inode.
struct FolderKey {
  std::uint64_t device = 0, inode = 0;
  auto operator<=>(const FolderKey&) const = default;
};

// The hidden name a save writes beside `name` before the rename: always
// within NAME_MAX, however long `name` is. `unique` tells saves apart.
std::string temporary_name(std::string_view name, std::string_view unique);

// The name and record of one temporary file, from before the file is made
// until it is gone (renamed into place or removed).
class TemporaryRecord {
 public:
  // A fresh temporary name beside `beside` in the folder open as `folder`
  // (`key` its device and inode), the folder recorded first where it is not
  // yet. Fails with the system's text when no random name can be drawn or
  // the record cannot be written: no temporary file is to be made then.
  static Result<TemporaryRecord> make(int folder, FolderKey key, std::string_view beside);
  TemporaryRecord(TemporaryRecord&& other) noexcept;
  TemporaryRecord& operator=(TemporaryRecord&&) = delete;
  ~TemporaryRecord();

  const std::string& name() const { return name_; }

 private:
  TemporaryRecord(std::string name, FolderKey key, bool recorded)
      : name_(std::move(name)), key_(key), recorded_(recorded) {}
  std::string name_;  // the temporary file's; empty once moved from
  FolderKey key_;
  bool recorded_ = false;  // counted among its folder's files in use
};

// One save under way, counted while it lives, so a quit can wait for it.
class SaveInFlight {
 public:
  SaveInFlight();
  ~SaveInFlight();
  SaveInFlight(const SaveInFlight&) = delete;
  SaveInFlight& operator=(const SaveInFlight&) = delete;
};

// The process is quitting: a save writing a temporary file stops at its next
// piece (its file removed, the old content kept); one in place finishes.
// Waits until no save is in flight, at most `most`; then the process's
// record goes.
void end_saves(std::chrono::milliseconds most);
// Whether saves are to stop.
bool saves_ending();

}  // namespace zorva::files
