/*
 * Passes each choice of the user on to the run's scope and keeps a list of them that is written to
 * a store for the next run. keep_in() loads that store, drops what no longer names the same object
 * and allows the rest again. Later changes to the list happen under mutex_ and end in
 * store_locked(), so the text written is one consistent state of the list.
 */
#include "permissions/remembering_scope.h"

#include <algorithm>
#include <cstdio>

#include "common/state_file.h"
#include "files/state_writer.h"
#include "common/text.h"

namespace zorva::permissions {
namespace {

// Sixty-four paths of the longest kind, each byte escaped, fit well within.
constexpr std::size_t kLargestStore = 4 * 1024 * 1024;

}  // namespace

void RememberingScope::keep_in(std::string store) {
  std::vector<RememberedPath> kept;
  // A failed read or parse is reported and leaves kept empty, so start-up goes on without the old
  // choices.
  if (auto text = read_state_file(store, kLargestStore); !text) {
    std::fprintf(stderr, "the folders remembered from the last run (%s) cannot be read: %s\n", store.c_str(),
                 text.error().text.c_str());
  } else if (*text) {
    if (auto parsed = parse_remembered_paths(**text)) {
      kept = std::move(*parsed);
    } else {
      std::fprintf(stderr, "the folders remembered from the last run (%s) cannot be read: %s\n", store.c_str(),
                   parsed.error().text.c_str());
    }
  }
  const std::size_t before = kept.size();
  // Must come before the entries are allowed below, or a replaced folder would be opened up again.
  std::erase_if(kept, [](const RememberedPath& entry) { return !still_names_the_same(entry); });
  for (const RememberedPath& entry : kept) {
    if (entry.folder) {
      scope_.allow_folder(entry.path, entry.recursive);
    } else {
      scope_.allow_file(entry.path);
    }
  }
  // The disk checks above run without the lock; only the merge into paths_ needs it.
  std::lock_guard lock(mutex_);
  store_ = std::move(store);
  // Chosen in this run before the store was known: newer than what was kept.
  for (const RememberedPath& entry : kept)
    if (std::ranges::find(paths_, entry.path, &RememberedPath::path) == paths_.end()) paths_.push_back(entry);
  // Three entries read and one dropped gives 3 against 2, so the store is rewritten. With three
  // intact and nothing chosen yet, no write is needed.
  if (kept.size() != before || paths_.size() != kept.size()) store_locked();
}

// The scope is told first, so the choice counts in this run even when identify() fails and nothing
// is remembered.
void RememberingScope::allow_file(std::string_view path) {
  scope_.allow_file(path);
  const shell::ScopeEntry choice{std::string(path)};
  remember({&choice, 1});
}

void RememberingScope::allow_folder(std::string_view path, bool recursive) {
  scope_.allow_folder(path, recursive);
  const shell::ScopeEntry choice{std::string(path), true, recursive};
  remember({&choice, 1});
}

void RememberingScope::allow_all(std::span<const shell::ScopeEntry> choices) {
  scope_.allow_all(choices);
  remember(choices);
}

// The choices are taken as oldest first: last() keeps the end of the span, and putting each in
// front in turn makes a, b, c into c, b, a.
void RememberingScope::remember(std::span<const shell::ScopeEntry> choices) {
  // Only the newest can be kept; what is gone already has nothing to come back to.
  if (choices.size() > kMostRememberedPaths) choices = choices.last(kMostRememberedPaths);
  std::vector<RememberedPath> entries;
  // Looks at the disk before the lock is taken, so other threads do not wait for a slow file
  // system.
  for (const shell::ScopeEntry& choice : choices)
    if (auto entry = identify(choice.path, choice.recursive)) entries.push_back(std::move(*entry));
  if (entries.empty()) return;
  std::lock_guard lock(mutex_);
  for (RememberedPath& entry : entries) put_first(paths_, std::move(entry));
  store_locked();
}

std::vector<shell::ScopeEntry> RememberingScope::remembered() const {
  std::lock_guard lock(mutex_);
  std::vector<shell::ScopeEntry> out;
  out.reserve(paths_.size());
  for (const RememberedPath& entry : paths_) out.push_back({entry.path, entry.folder, entry.recursive});
  return out;
}

bool RememberingScope::forget(std::string_view path) {
  std::lock_guard lock(mutex_);
  // The page knows a name that is not UTF-8 only in its repaired form.
  const auto named = [&](const RememberedPath& entry) { return entry.path == path || repair_utf8(entry.path) == path; };
  const auto found = std::ranges::find_if(paths_, named);
  if (found == paths_.end()) return false;
  // Before the erase, since found->path goes with the entry. The kept path is passed rather than
  // the argument, which may be the repaired form.
  scope_.forget(found->path);
  paths_.erase(found);
  store_locked();
  return true;
}

void RememberingScope::forget_all() {
  std::lock_guard lock(mutex_);
  for (const RememberedPath& entry : paths_) scope_.forget(entry.path);
  paths_.clear();
  store_locked();
}

// Writes only when an entry was changed, so saving a file that is not remembered costs no write.
void RememberingScope::followed(const files::FileIdentity& before, const files::FileIdentity& after) {
  std::lock_guard lock(mutex_);
  if (follow_replacement(paths_, before, after)) store_locked();
}

// The caller holds mutex_. Until keep_in() has set a store, choices stay in memory only.
void RememberingScope::store_locked() const {
  if (store_.empty()) return;
  files::write_state_file_later(store_, remembered_paths_json(paths_), "the folders the user chose");
}

}  // namespace zorva::permissions
