#pragma once
// What pages hold on the native side (watches, open files, menus, images):
// each resource belongs to one page session (page_session.h) and is released
// when that session ends (a reload, a navigation, a crash, the window
// closing). A resource kept for a session that is not live (work that
// finished after its document went) is refused and released at once. Any
// thread.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "common/error.h"
#include "calls/page_session.h"

namespace zorva::calls {

// Released by destruction. The service that owns a kind of resource says
// what it holds, by the measure of its page limit.
class Resource {
 public:
  virtual ~Resource() = default;
};

// A page's bound on one measure of what it holds.
struct PageLimit {
  std::uint64_t (*measure)(const Resource&);  // 0 for resources of other kinds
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
  // Whether a session lives is read from `sessions`.
  explicit ResourceTable(std::shared_ptr<const PageSessions> sessions);

  // Keeps `resource` for `page`; returns its id.
  Result<ResourceId> add(const PageRef& page, std::unique_ptr<Resource> resource);
  // The same within `limit`: when what the page holds by the limit's measure
  // and `resource`'s own would pass it, it fails with the limit's refusal,
  // and `resource` goes.
  Result<ResourceId> add_within(const PageRef& page, std::unique_ptr<Resource> resource, const PageLimit& limit);
  // What `page` holds now by `limit`'s measure.
  std::uint64_t held(const PageRef& page, const PageLimit& limit) const;
  // The resource `id` of `page`, held for the caller even if it is closed
  // meanwhile; fails as close() does.
  Result<std::shared_ptr<Resource>> get(const PageRef& page, ResourceId id);
  // Releases one resource of `page`; fails when that page holds none of that
  // id (another page's resources are not its to close).
  Result<void> close(const PageRef& page, ResourceId id);
  // `page` has ended (in the sessions first): releases everything it holds.
  void end_session(const PageRef& page);
  std::size_t size();

 private:
  std::uint64_t held_locked(const PageRef& page, const PageLimit& limit) const;
  const std::shared_ptr<const PageSessions> sessions_;
  mutable std::mutex mutex_;
  ResourceId next_id_ = 1;
  std::map<ResourceId, std::pair<PageRef, std::shared_ptr<Resource>>> resources_;
};

}  // namespace zorva::calls
