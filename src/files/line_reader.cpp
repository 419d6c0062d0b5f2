/*
 * Cuts a file's read-ahead into lines. Both ways to get a line go through take_line():
 * answer_from_buffer() tries it once and gives up if the mutex is held, while next() repeats it,
 * reading another chunk after each nullopt. Once the end marker is answered, ended_ turns the
 * first into nullopt and the second into a failure.
 */
#include "files/line_reader.h"

#include <cerrno>

#include "files/io.h"

namespace zorva::files {

std::optional<std::string> LineReader::take_line() {
  // Resuming at scanned_ spares a long line a new search from its first byte after each chunk.
  const std::size_t lf = buffer_.find('\n', scanned_);
  if (lf == std::string::npos) {
    scanned_ = buffer_.size();
    if (!at_eof_) return std::nullopt;
    if (start_ == buffer_.size()) {
      ended_ = true;
      return std::string(1, '\1');
    }
    std::string last = buffer_.substr(start_) + '\0';  // the last line, without its LF
    start_ = scanned_ = buffer_.size();
    return last;
  }
  std::size_t end = lf;
  // For an LF at index 0 end is 0 and end - 1 would wrap; the start_ test prevents that.
  if (end > start_ && buffer_[end - 1] == '\r') --end;
  std::string line;
  line.reserve(end - start_ + 1);
  line.append(buffer_, start_, end - start_).push_back('\0');
  start_ = scanned_ = lf + 1;
  return line;
}

std::optional<std::string> LineReader::answer_from_buffer() {
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock || ended_) return std::nullopt;
  return take_line();
}

Result<std::string> LineReader::next() {
  std::lock_guard lock(mutex_);
  if (ended_) return fail("the line reader has ended");
  Io& system = io();
  for (;;) {
    if (auto line = take_line()) return *line;
    // Drop what was answered before reading on, so the buffer holds one line
    // and what follows it at most.
    buffer_.erase(0, start_);
    scanned_ -= start_;
    start_ = 0;
    const std::size_t filled = buffer_.size();
    ssize_t got = 0;
    int error = 0;
    buffer_.resize_and_overwrite(filled + kChunk, [&](char* data, std::size_t) {
      got = system.read(file_.get(), data + filled, kChunk);
      if (got < 0) error = errno;
      return filled + static_cast<std::size_t>(got > 0 ? got : 0);
    });
    if (got < 0) {
      if (error == EINTR) continue;
      return fail("failed to read line with error: " + system_error_text(error));
    }
    // The loop turns once more, so take_line() now answers an unterminated last line, or the end
    // marker if nothing is left.
    if (got == 0) at_eof_ = true;
  }
}

bool LineReader::ended() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

}  // namespace zorva::files
