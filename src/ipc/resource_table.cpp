/*
 * Keeps the pages' native resources in one map under one mutex, each entry tagged with its web
 * view's label. Adding hands out an id, and getting or closing needs both the id and the matching
 * label. Closing and releasing move the resource out under the lock and destroy it afterwards, so
 * a slow or re-entrant destructor does not run with the mutex held.
 */
#include "ipc/resource_table.h"

#include <vector>

namespace zorva::ipc {

ResourceId ResourceTable::add(std::string_view webview, std::unique_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  const ResourceId id = next_id_++;
  resources_.emplace(id, std::pair(std::string(webview), std::move(resource)));
  return id;
}

// The caller holds mutex_, which is not recursive. It walks the resources of all pages, so the
// cost grows with the whole table.
std::uint64_t ResourceTable::held_locked(std::string_view webview, const PageLimit& limit) const {
  std::uint64_t held = 0;
  for (const auto& [id, entry] : resources_)
    if (entry.first == webview) held += limit.measure(*entry.second);
  return held;
}

std::uint64_t ResourceTable::held(std::string_view webview, const PageLimit& limit) const {
  std::lock_guard lock(mutex_);
  return held_locked(webview, limit);
}

Result<ResourceId> ResourceTable::add_within(std::string_view webview, std::unique_ptr<Resource> resource,
                                             const PageLimit& limit) {
  std::lock_guard lock(mutex_);
  const std::uint64_t held = held_locked(webview, limit);
  const std::uint64_t adding = limit.measure(*resource);
  // Counted and inserted under one lock, so two threads cannot both take the last place. With most
  // 32, held 31 and adding 1 passes; held 32 is refused.
  if (held + adding > limit.most) return fail(limit.refusal(held, adding, limit.most));
  const ResourceId id = next_id_++;
  resources_.emplace(id, std::pair(std::string(webview), std::move(resource)));
  return id;
}

Result<std::shared_ptr<Resource>> ResourceTable::get(std::string_view webview, ResourceId id) {
  std::lock_guard lock(mutex_);
  const auto found = resources_.find(id);
  // Another page's id fails with the same text as an unknown one.
  if (found == resources_.end() || found->second.first != webview) return fail(resource_not_open(id));
  return found->second.second;
}

Result<void> ResourceTable::close(std::string_view webview, ResourceId id) {
  std::shared_ptr<Resource> released;  // destroyed after the lock is let go
  {
    std::lock_guard lock(mutex_);
    const auto found = resources_.find(id);
    if (found == resources_.end() || found->second.first != webview) return fail(resource_not_open(id));
    // A caller that got this resource earlier shares it, and it then lives until that caller lets
    // go.
    released = std::move(found->second.second);
    resources_.erase(found);
  }
  return {};
}

void ResourceTable::release_page(std::string_view webview) {
  std::vector<std::shared_ptr<Resource>> released;  // destroyed after the lock is let go
  {
    std::lock_guard lock(mutex_);
    for (auto it = resources_.begin(); it != resources_.end();) {
      if (it->second.first == webview) {
        released.push_back(std::move(it->second.second));
        it = resources_.erase(it);
      } else {
        ++it;
      }
    }
  }
}

std::size_t ResourceTable::size() {
  std::lock_guard lock(mutex_);
  return resources_.size();
}

}  // namespace zorva::ipc
