#pragma once
// Reads a file one line at a time: each line's bytes (its LF and a CR just
// before it removed) and a 0 byte, then a lone 1 byte at the end. What is
// read ahead is kept, so most lines are answered from memory without a
// system call: the caller on the main thread asks answer_from_buffer() and
// only a file worker calls next(), which may read. Any thread.

#include <mutex>
#include <optional>
#include <string>

#include "common/error.h"
#include "common/unique_fd.h"

namespace zorva::files {

class LineReader {
 public:
  explicit LineReader(UniqueFd file) : file_(std::move(file)) {}

  // The next answer when what was read ahead holds it (a whole line, or the
  // end), else nullopt: also while another thread is reading. Never reads.
  std::optional<std::string> answer_from_buffer();

  // The next answer, reading as much as the line needs. Blocks on the disk.
  Result<std::string> next();

  // The end was answered: the reader is spent.
  bool ended() const;

 private:
  std::optional<std::string> take_line();  // under mutex_

  static constexpr std::size_t kChunk = 64 * 1024;
  mutable std::mutex mutex_;
  UniqueFd file_;
  std::string buffer_;       // read ahead; lines start at start_
  std::size_t start_ = 0;    // the next line's first byte in buffer_
  std::size_t scanned_ = 0;  // no LF in buffer_[start_, scanned_)
  bool at_eof_ = false, ended_ = false;
};

}  // namespace zorva::files
