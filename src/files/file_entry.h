#pragma once
#include <cstdint>
#include <string>

namespace zorva::files {

// One visible entry of a listed directory. Field order is the wire order.
struct FileEntry {
  std::string name;        // the entry's own name, UTF-8 (repaired)
  std::string path;        // listing path + "/" (unless it ends with one) + name
  bool is_dir = false;     // the entry itself is a directory (links not followed)
  std::uint64_t size = 0;  // the entry's own size (links not followed)
  std::string extension;   // after the name's last ".", or empty
};

}  // namespace zorva::files
