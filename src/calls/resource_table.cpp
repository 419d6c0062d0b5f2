/*
 * Keeps resources in one map by id, each paired with the page session that owns it, all under one
 * mutex. Adding checks first that the session is still live; get and close match the owner as well
 * as the id. Callers of get share ownership, so a resource removed here lives on until the last of
 * them lets go.
 */
#include "calls/resource_table.h"

#include <algorithm>
#include <vector>

namespace zorva::calls {

ResourceTable::ResourceTable(std::shared_ptr<const PageSessions> sessions) : sessions_(std::move(sessions)) {}

Result<ResourceId> ResourceTable::add(const PageRef& page, std::unique_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  // Asked under this table's lock: a session ends in the sessions before its
  // resources go here, so one still current now is released by its end.
  if (!sessions_->is_current(page)) return fail(kPageEnded);  // `resource` goes with this call
  const ResourceId id = next_id_++;
  resources_.emplace(id, std::pair(page, std::move(resource)));
  return id;
}

// Sums the measure over a walk of the whole table. The caller must hold mutex_, which is not
// recursive, so `measure` must not call back into this table.
std::uint64_t ResourceTable::held_locked(const PageRef& page, const PageLimit& limit) const {
  std::uint64_t held = 0;
  for (const auto& [id, entry] : resources_)
    if (entry.first == page) held += limit.measure(*entry.second);
  return held;
}

std::uint64_t ResourceTable::held(const PageRef& page, const PageLimit& limit) const {
  std::lock_guard lock(mutex_);
  return held_locked(page, limit);
}

Result<ResourceId> ResourceTable::add_within(const PageRef& page, std::unique_ptr<Resource> resource,
                                             const PageLimit& limit) {
  std::lock_guard lock(mutex_);
  if (!sessions_->is_current(page)) return fail(kPageEnded);
  // Measured and inserted under one lock, so two concurrent adds cannot both take the same
  // remaining room.
  const std::uint64_t held = held_locked(page, limit);
  const std::uint64_t adding = limit.measure(*resource);
  // Reaching the limit exactly is allowed: with most 100 and held 60, adding 40 passes and 41 is
  // refused.
  if (held + adding > limit.most) return fail(limit.refusal(held, adding, limit.most));
  const ResourceId id = next_id_++;
  resources_.emplace(id, std::pair(page, std::move(resource)));
  return id;
}

Result<std::shared_ptr<Resource>> ResourceTable::get(const PageRef& page, ResourceId id) {
  std::lock_guard lock(mutex_);
  const auto found = resources_.find(id);
  // An id held by another page fails with the same text as an unknown one.
  if (found == resources_.end() || found->second.first != page) return fail(resource_not_open(id));
  return found->second.second;
}

Result<void> ResourceTable::close(const PageRef& page, ResourceId id) {
  std::shared_ptr<Resource> released;  // destroyed after the lock is let go
  {
    std::lock_guard lock(mutex_);
    const auto found = resources_.find(id);
    if (found == resources_.end() || found->second.first != page) return fail(resource_not_open(id));
    // Moved out before the erase, which would otherwise run the destructor under the lock.
    released = std::move(found->second.second);
    resources_.erase(found);
  }
  return {};
}

void ResourceTable::end_session(const PageRef& page) {
  std::vector<std::shared_ptr<Resource>> released;  // destroyed after the lock is let go
  {
    std::lock_guard lock(mutex_);
    for (auto it = resources_.begin(); it != resources_.end();) {
      if (it->second.first == page) {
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

}  // namespace zorva::calls
