#pragma once
// The records of the temporary files that saves make (see save_file.h), so
// that what a killed run leaves behind goes at the next start, and nothing
// else does. Each process that saves keeps one record file in the app's
// state folder, locked while the process lives, with an entry for each of
// its temporary files in use, written before the file is made; a record
// that no process holds is what a run left that ended. Where no folder for records is set
// (tests, tools), names are known only in memory (temporary_names.h).
//
// Quitting is told here too: saves still writing a temporary file stop at
// their next piece and remove it, and the process waits for what is in
// flight to end. Any thread.

#include <chrono>
#include <cstdint>
#include <string>

#include "common/error.h"
#include "common/unique_fd.h"

namespace zorva::files {

// Keeps the records in `folder` (made, private, where missing) from now on,
// first removing what earlier runs left: for each record no live process
// holds, the recorded file, but only where it is still a regular file of
// this user, of the recorded name, in the very folder recorded (the same
// device and inode, reached with no link on the way); then the record. Once
// at start, under the single-instance claim; says on standard error what it
// cannot do.
void keep_temporary_records_in(const std::string& folder);

// The record of one temporary file, from before the file is made until it
// is gone (renamed into place or removed).
class TemporaryRecord {
 public:
  // Records the temporary `name` in the folder open as `folder`. Fails with
  // the system's text when the record cannot be written: no temporary file
  // is to be made then.
  static Result<TemporaryRecord> make(int folder, std::string name);
  TemporaryRecord(TemporaryRecord&& other) noexcept;
  TemporaryRecord& operator=(TemporaryRecord&&) = delete;
  ~TemporaryRecord();

 private:
  TemporaryRecord(std::string name, std::uint64_t number) : name_(std::move(name)), number_(number) {}
  std::string name_;          // the temporary file's; empty once moved from
  std::uint64_t number_ = 0;  // its entry in the record; 0 when kept in memory only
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
