#pragma once
// What pages hold on the native side (a watch, later open files and menus):
// each resource belongs to the document of one web view and is released when
// that document goes away (a reload, a navigation, the window closing). Any
// thread.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "common/error.h"

namespace zorva::ipc {

// Released by destruction.
class Resource {
 public:
  virtual ~Resource() = default;
  // Whether it holds a file descriptor (counted against kMaxOpenFilesPerPage).
  virtual bool holds_descriptor() const { return false; }
  // The pixels it holds (counted against kMaxImagePixelsPerPage).
  virtual std::uint64_t pixels() const { return 0; }
  // Whether it is a tray icon (counted against kMaxTrayIconsPerPage).
  virtual bool is_tray_icon() const { return false; }
};

// A page's bound on one measure of what it holds.
struct PageLimit {
  std::uint64_t (*measure)(const Resource&);
  std::uint64_t most;
  // The failure when `held` and the new resource's `adding` would pass `most`.
  std::string (*refusal)(std::uint64_t held, std::uint64_t adding, std::uint64_t most);
};

using ResourceId = std::uint32_t;

// The failure of closing a handle that the page does not hold.
inline std::string resource_not_open(std::int64_t id) {
  return "resource id " + std::to_string(id) + " is not open in this page";
}

class ResourceTable {
 public:
  // Keeps `resource` for the page in `webview`; returns its id.
  ResourceId add(std::string_view webview, std::unique_ptr<Resource> resource);
  // The same within `limit`: when what the page holds by the limit's measure
  // and `resource`'s own would pass it, it fails with the limit's refusal,
  // and `resource` goes.
  Result<ResourceId> add_within(std::string_view webview, std::unique_ptr<Resource> resource, const PageLimit& limit);
  // What the page in `webview` holds now by `limit`'s measure.
  std::uint64_t held(std::string_view webview, const PageLimit& limit) const;
  // The resource `id` of the page in `webview`, held for the caller even if
  // it is closed meanwhile; fails as close() does.
  Result<std::shared_ptr<Resource>> get(std::string_view webview, ResourceId id);
  // Releases one resource of the page in `webview`; fails when that page
  // holds none of that id (another page's resources are not its to close).
  Result<void> close(std::string_view webview, ResourceId id);
  // Releases every resource of the page in `webview`.
  void release_page(std::string_view webview);
  std::size_t size();

 private:
  std::uint64_t held_locked(std::string_view webview, const PageLimit& limit) const;
  mutable std::mutex mutex_;
  ResourceId next_id_ = 1;
  std::map<ResourceId, std::pair<std::string, std::shared_ptr<Resource>>> resources_;  // id -> (webview, resource)
};

}  // namespace zorva::ipc
