#pragma once
// A real file system of a few hundred KiB, for tests of what a full disk
// does: a tmpfs mounted on a fresh folder (needs root, as CI runs) and
// unmounted with everything on it afterwards.

#include <string>
#include <string_view>

namespace zorva::test {

class SmallDisk {
 public:
  // Throws when the mount fails (not root): a test that cannot run fails.
  explicit SmallDisk(std::size_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

}  // namespace zorva::test
