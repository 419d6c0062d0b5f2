#pragma once
// A path that the file scope admitted, split where it must be opened from:
// `anchor` is a folder's canonical path (absolute, no links, no "." or ".."),
// `below` the names under it ("" for the anchor itself). Everything the
// file-system service touches is opened from a descriptor of the anchor,
// one name at a time and never through a link, so what the scope checked is
// what is opened, whatever another program renames or swaps meanwhile.

#include <string>

namespace zorva {

struct RootedPath {
  std::string anchor;
  std::string below;
  // The path named a folder ("dir/", "dir/."): anything else fails as the
  // system does ("Not a directory").
  bool folder_only = false;

  std::string whole() const {
    if (below.empty()) return anchor;
    return anchor == "/" ? "/" + below : anchor + "/" + below;
  }
};

}  // namespace zorva
