/*
 * Keeps a list of partial files on disk, one path per line, so that a later run can delete what a
 * killed one left. Adding and removing each read the whole list, change it and write it back; the
 * clean-up deletes what is listed and then the list itself. The name functions have to agree: a
 * name that partial_name_beside makes and is_partial_name refuses would never be cleaned up.
 */
#include "shell/download_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

namespace zorva::shell {
namespace {

constexpr std::string_view kPart = ".part-";
constexpr std::string_view kEngineSuffix = ".wkdownload";
constexpr std::size_t kNameMax = 255;

std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// The record as a whole, written beside it and renamed over it.
void write_lines(const std::string& path, const std::vector<std::string>& lines) {
  // An empty list is kept as no file at all.
  if (lines.empty()) {
    ::unlink(path.c_str());
    return;
  }
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    for (const std::string& line : lines) out << line << '\n';
    // After a failed write the rename is not reached, so the previous record stays whole.
    if (!out.flush()) return;
  }
  ::rename(temporary.c_str(), path.c_str());
}

}  // namespace

std::string partial_name_beside(const std::string& chosen, unsigned number) {
  const std::size_t slash = chosen.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : chosen.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
  const std::string tail = std::string(kPart) + std::to_string(number);
  // The 1 is the leading dot. For number 7 the tail ".part-7" takes 7 bytes and the engine's
  // suffix 11, which leaves 255 - 11 - 1 - 7 = 236 bytes of the chosen name.
  const std::size_t room = kNameMax - kEngineSuffix.size() - 1 - tail.size();
  return folder + "." + name.substr(0, room) + tail;
}

std::string name_that_fits(std::string_view suggested) {
  if (suggested.size() <= kNameMax) return std::string(suggested);
  constexpr std::size_t kLongestExtension = 32;
  const std::size_t dot = suggested.rfind('.');
  const std::string_view extension =
      dot != std::string_view::npos && dot > 0 && suggested.size() - dot <= kLongestExtension ? suggested.substr(dot)
                                                                                              : std::string_view();
  // The byte at `cut` is the first one dropped. While it is a UTF-8 continuation byte (10xxxxxx)
  // the cut moves back, so it lands where a character starts. With ".pdf" the search starts at
  // 251.
  std::size_t cut = kNameMax - extension.size();
  while (cut > 0 && (static_cast<unsigned char>(suggested[cut]) & 0xC0) == 0x80) --cut;
  return std::string(suggested.substr(0, cut)) + std::string(extension);
}

bool is_partial_name(std::string_view path) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as the
  // name.
  std::string_view name = path.substr(path.rfind('/') + 1);
  if (name.ends_with(kEngineSuffix)) name.remove_suffix(kEngineSuffix.size());
  const std::size_t part = name.rfind(kPart);
  if (!name.starts_with('.') || part == std::string_view::npos || part < 1) return false;
  const std::string_view digits = name.substr(part + kPart.size());
  return !digits.empty() &&
         std::ranges::all_of(digits, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

void DownloadRecord::add(const std::string& partial) {
  if (path_.empty()) return;
  auto lines = read_lines(path_);
  lines.push_back(partial);
  write_lines(path_, lines);
}

void DownloadRecord::remove(const std::string& partial) {
  if (path_.empty()) return;
  auto lines = read_lines(path_);
  std::erase(lines, partial);
  write_lines(path_, lines);
}

std::size_t DownloadRecord::remove_leftovers() {
  if (path_.empty()) return 0;
  std::size_t removed = 0;
  for (const std::string& partial : read_lines(path_)) {
    if (!partial.starts_with('/') || !is_partial_name(partial)) continue;
    // Either file may be there without the other, so each is tried and counted by itself.
    for (const std::string& file : {partial, partial + std::string(kEngineSuffix)})
      if (::unlink(file.c_str()) == 0) ++removed;
  }
  ::unlink(path_.c_str());
  return removed;
}

}  // namespace zorva::shell
