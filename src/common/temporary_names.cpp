#include "common/temporary_names.h"

#include <array>
#include <atomic>
#include <mutex>
#include <set>
#include <string>

namespace zorva {
namespace {

constexpr std::size_t kRecentNames = 1024;

struct Names {
  std::mutex mutex;
  std::multiset<std::string, std::less<>> in_use;
  std::array<std::string, kRecentNames> recent;        // a ring, oldest overwritten
  std::multiset<std::string, std::less<>> recent_set;  // the same names, to look up
  std::size_t next = 0;
  // Whether there ever was one: a listing in a process that never saved
  // does not take the lock for each name.
  std::atomic<bool> any{false};
};

Names& names() {
  static Names* the = new Names;  // never destroyed: saves may run while the process ends
  return *the;
}

}  // namespace

void note_temporary_name(std::string_view name) {
  Names& all = names();
  std::lock_guard lock(all.mutex);
  all.in_use.emplace(name);
  all.any.store(true, std::memory_order_release);
}

void end_temporary_name(std::string_view name) {
  Names& all = names();
  std::lock_guard lock(all.mutex);
  if (const auto found = all.in_use.find(name); found != all.in_use.end()) all.in_use.erase(found);
  std::string& oldest = all.recent[all.next];
  if (const auto found = all.recent_set.find(oldest); found != all.recent_set.end()) all.recent_set.erase(found);
  oldest = std::string(name);
  all.recent_set.insert(oldest);
  all.next = (all.next + 1) % kRecentNames;
}

bool is_temporary_name(std::string_view name) {
  Names& all = names();
  if (!all.any.load(std::memory_order_acquire) || !name.starts_with('.')) return false;
  std::lock_guard lock(all.mutex);
  return all.in_use.contains(name) || all.recent_set.contains(name);
}

}  // namespace zorva
