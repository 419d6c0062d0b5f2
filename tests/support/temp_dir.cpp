/*
 * Creates uniquely named folders for tests and deletes them with their contents, and offers small
 * file helpers for setting up and inspecting fixtures.
 */
#include "support/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zorva::test {

std::string temp_base() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; otherwise the folders would land in the root.
  return base && *base ? base : "/tmp";
}

TempDir::TempDir() {
  std::string pattern = temp_base() + "/zorva-test-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  // Searchable by others, so tests that run a subject as another user can reach it.
  ::chmod(pattern.c_str(), 0755);
  path_ = pattern;
}

// Errors go into `ignored`, so a failed cleanup does not throw out of the destructor.
TempDir::~TempDir() {
  std::error_code ignored;
  // Make everything removable first (tests take permissions away).
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // The iterator yields a folder before it opens it, so the mode is restored in time for the
    // next step to descend. Links are skipped because `chmod` would follow them and change a
    // target outside this folder.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) ::chmod(it->path().c_str(), 0755);
  }
  std::filesystem::remove_all(path_, ignored);
}

void write_text(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A file that cannot be opened reads as an empty string.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void make_dirs(const std::string& path) { std::filesystem::create_directories(path); }

// `lstat` looks at the link itself, so a dangling link still exists.
bool exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  // Throws if the folder is missing or unreadable.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

}  // namespace zorva::test
