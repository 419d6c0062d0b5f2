#pragma once
// A fresh temporary folder per test, removed with everything in it afterwards.

#include <set>
#include <string>
#include <string_view>

namespace zorva::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// The folder temporary files go in: $TMPDIR, else /tmp.
std::string temp_base();

// Small file helpers for fixtures.
void write_text(const std::string& path, std::string_view text);
std::string read_text(const std::string& path);
void make_dirs(const std::string& path);
bool exists(const std::string& path);  // without following a final link
std::set<std::string> names_in(const std::string& folder);  // every name but . and ..

}  // namespace zorva::test
