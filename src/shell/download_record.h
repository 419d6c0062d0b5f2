#pragma once
// The app's own record of the partial files its downloads are writing, so
// that what a killed app left behind (".<name>.part-N" and the engine's
// ".wkdownload" beside it) is removed at the next start, and nothing else:
// only names of that form are ever removed, whatever the record holds.
// Main thread only.

#include <string>
#include <string_view>

namespace zorva::shell {

class DownloadRecord {
 public:
  // `path`: the record file (in the app's state folder); empty keeps none.
  explicit DownloadRecord(std::string path) : path_(std::move(path)) {}

  // A partial file that a download is about to write, and its end.
  void add(const std::string& partial);
  void remove(const std::string& partial);

  // Removes every recorded partial file (and the engine's file beside it)
  // that is still there, then the record. The number of files removed.
  std::size_t remove_leftovers();

 private:
  std::string path_;
};

// A partial file's name beside `chosen` (".<name>.part-<number>"), within
// NAME_MAX even with the engine's ".wkdownload" after it, however long the
// chosen name is.
std::string partial_name_beside(const std::string& chosen, unsigned number);

// A download's suggested name as a file can have it: within NAME_MAX bytes,
// its extension (up to 32 bytes) kept and no UTF-8 sequence cut, so a save
// dialog that starts with it can save under it.
std::string name_that_fits(std::string_view suggested);

// Whether `path`'s last name has the form partial_name_beside gives, or that
// with ".wkdownload" after it.
bool is_partial_name(std::string_view path);

}  // namespace zorva::shell
