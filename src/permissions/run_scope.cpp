/*
 * Decides whether a path lies within what was chosen, by string lookups on normalised paths. A
 * choice is stored in up to two spellings, the cleaned one and the one with links resolved, in
 * sets separated by reach. A check resolves its path, walks up its ancestors through those sets,
 * and splits the path where the matching choice ends. The disk is consulted before the mutex is
 * taken, so a slow file system does not hold up other threads; the mutex covers the sets alone.
 */
#include "permissions/run_scope.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>

namespace zorva::permissions {
namespace {

// Keeps empty pieces, which callers skip: "/a//b" gives "", "a", "", "b". The pieces are views
// into `path`, so its text must outlive them.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const auto slash = path.find('/', start);
    const auto end = slash == std::string_view::npos ? path.size() : slash;
    parts.push_back(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

}  // namespace

std::string lexically_clean(std::string_view path) {
  std::string out = path.starts_with('/') ? "/" : "";
  for (const std::string_view part : components(path)) {
    if (part.empty() || part == ".") continue;
    if (!out.empty() && out.back() != '/') out += '/';
    out += part;
  }
  // "./" leaves nothing over and becomes ".", the working directory; an empty path stays empty.
  if (out.empty()) out = path.empty() ? "" : ".";
  return out;
}

Result<std::string> prepare_path(std::string_view path) {
  // Resolved name by name, so that a missing tail is kept as it stands while
  // every link before it (and a dangling link at its end) is followed.
  std::string resolved;
  std::vector<std::string> pending;  // names still to walk, last first
  // Names go in reversed so that pop_back() yields the first. A link's target lands on top of the
  // names after the link, and so is walked before them.
  const auto push_names = [&pending](std::string_view text) {
    const auto parts = components(text);
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
      if (!it->empty() && *it != ".") pending.emplace_back(*it);
  };
  if (path.starts_with('/')) {
    resolved = "/";
  } else {
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return fail_errno(errno);
    resolved = cwd;
  }
  push_names(path);
  int links = 0;
  bool missing = false;  // past a name that does not exist: nothing further can be a link
  while (!pending.empty()) {
    const std::string name = std::move(pending.back());
    pending.pop_back();
    if (name == "..") {
      // While names exist, `resolved` holds no links, so cutting its last name gives the real
      // parent: "/a/b" becomes "/a", and "/" stays "/". Past a missing name ".." is appended like
      // any other name; holds() then refuses it below a chosen folder, because it starts with ".".
      if (!missing) {
        const auto slash = resolved.find_last_of('/');
        resolved.erase(slash == 0 ? 1 : slash);
        continue;
      }
    }
    std::string candidate = resolved == "/" ? "/" + name : resolved + "/" + name;
    if (!missing) {
      struct stat info;
      if (::lstat(candidate.c_str(), &info) != 0) {
        // Only a name that does not exist starts the tail kept as it stands; any other error, such
        // as a folder that may not be searched, fails the whole path.
        if (errno != ENOENT) return fail_errno(errno);
        missing = true;
      } else if (S_ISLNK(info.st_mode)) {
        // Counted over the whole walk, not per name: the 41st link fails, which ends a loop.
        if (++links > 40) return fail_errno(ELOOP);
        char target[PATH_MAX];
        const ssize_t length = ::readlink(candidate.c_str(), target, sizeof target);
        if (length < 0) return fail_errno(errno);
        // readlink() writes no terminating zero, so the length must bound the text.
        const std::string_view to(target, static_cast<std::size_t>(length));
        // A relative target continues from the link's own folder, since the link's name was not
        // yet added to `resolved`; an absolute one starts again at the root.
        if (to.starts_with('/')) resolved = "/";
        push_names(to);
        continue;
      }
    }
    resolved = std::move(candidate);
  }
  return resolved;
}

// Folds ASCII letters only, byte for byte, so the length never changes and check() can cut the
// unfolded path at a position found in the folded one.
std::string RunScope::key(std::string path) const {
  if (fold_case_)
    for (char& c : path) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return path;
}

void RunScope::add(std::string_view path, Reach reach) {
  std::vector<std::string> forms{key(lexically_clean(path))};
  // A path that cannot be resolved is still entered in its cleaned spelling.
  if (auto canonical = prepare_path(path)) forms.push_back(key(std::move(*canonical)));
  std::lock_guard lock(mutex_);
  PathSet& set = reach == Reach::itself ? itself_ : reach == Reach::entries ? entries_ : trees_;
  for (std::string& form : forms) set.insert(std::move(form));
}

void RunScope::allow_file(std::string_view path) { add(path, Reach::itself); }

void RunScope::forget(std::string_view path) {
  std::vector<std::string> forms{key(lexically_clean(path))};
  if (auto canonical = prepare_path(path)) forms.push_back(key(std::move(*canonical)));
  std::lock_guard lock(mutex_);
  // All three sets, because a folder sits in itself_ as well as in entries_ or trees_.
  for (const std::string& form : forms)
    for (PathSet* set : {&itself_, &entries_, &trees_}) set->erase(form);
}

void RunScope::allow_folder(std::string_view path, bool recursive) {
  // The folder needs an entry of its own: holds() matches entries_ and trees_ only against
  // ancestors of the path asked about.
  add(path, Reach::itself);
  add(path, recursive ? Reach::tree : Reach::entries);
}

// Whether a choice covers the prepared path `key`: the path itself (opened
// from its parent), or an ancestor chosen with its entries (the parent) or
// its tree, with no name after that ancestor starting with "." (no wildcard
// matches a hidden name).
std::optional<std::size_t> RunScope::holds(std::string_view key) const {
  if (itself_.contains(key)) return key.rfind('/');
  // With the tree "/a/b", the key "/a/b/c/d" first tries "/a/b/c", then finds "/a/b" and returns
  // 4, the "/" after it.
  for (std::size_t end = key.size(); end > 0;) {
    const std::size_t slash = key.rfind('/', end - 1);
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view name = key.substr(slash + 1, end - slash - 1);
    if (name.empty() || name.starts_with('.')) return std::nullopt;
    const std::string_view ancestor = slash == 0 ? std::string_view("/") : key.substr(0, slash);
    if (end == key.size() && entries_.contains(ancestor)) return slash;
    if (trees_.contains(ancestor)) return slash;
    end = slash;
  }
  return std::nullopt;
}

namespace {

// The path prepared with every link resolved but its last name's.
Result<std::string> prepare_entry(std::string_view path) {
  const std::string clean = lexically_clean(path);
  const std::size_t slash = clean.rfind('/');
  const std::string name = slash == std::string::npos ? clean : clean.substr(slash + 1);
  // These have no entry name to keep apart from the parent, so the path is resolved whole.
  if (name.empty() || name == "." || name == "..") return prepare_path(clean);
  auto parent = prepare_path(slash == std::string::npos ? "." : slash == 0 ? "/" : clean.substr(0, slash));
  if (!parent) return parent;
  return *parent == "/" ? "/" + name : *parent + "/" + name;
}

// "dir/" and "dir/." name a folder and nothing else.
bool names_a_folder(std::string_view path) {
  // Looks at the path as received, since cleaning drops the ending that carries the meaning.
  return (path.ends_with('/') || path.ends_with("/.")) && lexically_clean(path) != "/";
}

}  // namespace

Result<RootedPath> RunScope::check(std::string_view path, shell::LastName last) const {
  const auto refused = [&] { return fail("forbidden path: " + std::string(path)); };
  auto prepared = last == shell::LastName::follow ? prepare_path(path) : prepare_entry(path);
  // A path that cannot be prepared gets the same text as one outside the scope.
  if (!prepared) return refused();
  const std::string folded = key(*prepared);
  std::optional<std::size_t> anchor_end;
  {
    std::lock_guard lock(mutex_);
    anchor_end = holds(folded);
  }
  if (!anchor_end) return refused();
  const std::size_t end = *anchor_end;
  if (end == std::string::npos) return RootedPath{*prepared, "", names_a_folder(path)};  // "/" itself
  // A position of 0 means directly under the root: "/x" splits into "/" and "x".
  return RootedPath{end == 0 ? "/" : prepared->substr(0, end), prepared->substr(end + 1), names_a_folder(path)};
}

// Resolves no links: the caller must pass a path already in canonical form.
bool RunScope::admits(std::string_view canonical) const {
  const std::string folded = key(std::string(canonical));
  std::lock_guard lock(mutex_);
  return holds(folded).has_value();
}

}  // namespace zorva::permissions
