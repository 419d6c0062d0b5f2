#pragma once
// A real ext4 file system for tests of what a save keeps on a disk-backed
// file system (ACLs, extended attributes, owners): a sparse image made with
// mkfs.ext4 and loop-mounted on a fresh folder (needs root, as CI runs),
// unmounted and deleted with everything on it afterwards.

#include <cstddef>
#include <string>
#include <string_view>

namespace zorva::test {

class LoopDisk {
 public:
  // Throws when the image cannot be made or mounted (not root, no loop
  // device, no mkfs.ext4): a test that cannot run fails.
  explicit LoopDisk(std::size_t bytes);
  ~LoopDisk();
  LoopDisk(const LoopDisk&) = delete;
  LoopDisk& operator=(const LoopDisk&) = delete;

  // The mounted file system's root (mode 0755; holds lost+found).
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  void remove_image_and_folders();

  std::string holder_;  // holds the image and the mount point
  std::string image_;
  std::string path_;
};

}  // namespace zorva::test
