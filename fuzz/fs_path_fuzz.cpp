// A path argument of the file-system service, read (URL or path, "..", NUL,
// base folder) and then resolved through a real scope over a small tree that
// holds links in and out, a hidden folder and a folder chosen for its direct
// entries only. The first byte picks the base folder (0: none), the rest is
// the argument. Whatever the input, an admitted path is canonical, lies in
// what was chosen, and opens (when it exists) only inside the chosen tree.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/paths.h"
#include "files/rooted_open.h"
#include "permissions/run_scope.h"
#include "services/fs_path.h"

namespace {

using namespace zorva;

struct Tree;
Tree& tree();

struct Tree {
  std::string root;  // holds chosen/ (recursive), entries/ (direct entries), outside/
  permissions::RunScope scope;
  services::FolderSources sources;

  Tree() {
    char base[] = "/tmp/zorva-fuzz-XXXXXX";
    if (!::mkdtemp(base)) std::abort();
    root = base;
    for (const char* folder : {"/chosen", "/chosen/sub", "/chosen/.hidden", "/entries", "/entries/deep", "/outside"})
      ::mkdir((root + folder).c_str(), 0755);
    for (const char* file : {"/chosen/a.txt", "/chosen/sub/b.txt", "/chosen/.hidden/h", "/entries/e.txt",
                             "/entries/deep/d.txt", "/outside/secret"})
      ::close(::open((root + file).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    const std::pair<std::string, std::string> links[] = {{root + "/outside", "/chosen/out"},
                                                         {"sub", "/chosen/in"},
                                                         {"../entries/deep", "/chosen/deeplink"},
                                                         {"missing", "/chosen/dangling"}};
    for (const auto& [target, name] : links)
      if (::symlink(target.c_str(), (root + name).c_str()) != 0) std::abort();
    scope.allow_folder(root + "/chosen", true);
    scope.allow_folder(root + "/entries", false);
    sources.system.home = sources.system.cache = sources.system.config = sources.system.data = sources.system.temp =
        root + "/chosen";
    sources.identifier = "com.zorva.fuzz";
    sources.resource_folder = root + "/entries";
  }

  ~Tree() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  // Whether `path` (canonical) is something the choices cover.
  bool chosen(std::string_view path) const {
    const auto below = [&](std::string folder) { return path == folder || (path.starts_with(folder + "/")); };
    if (below(root + "/chosen")) return path.find("/.", root.size() + 7) == std::string_view::npos;
    if (!below(root + "/entries")) return false;
    const std::string_view rest = path.substr(std::min(path.size(), root.size() + 9));
    return rest.find('/') == std::string_view::npos && !rest.starts_with('.');
  }
};

}  // namespace

namespace {
Tree& tree() {
  static Tree instance;
  return instance;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Tree& t = tree();
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  auto path = services::path_from_argument(text);
  if (!path) return 0;
  if (path->find('\0') != std::string::npos || has_dot_dot_component(*path)) __builtin_trap();
  std::optional<services::BaseDirectory> base;
  if (data[0] % 24 != 0) {
    auto named = services::base_directory(data[0] % 24);
    if (!named) __builtin_trap();
    base = *named;
  }
  auto resolved = services::resolve_against(*path, base, t.sources);
  if (!resolved) return 0;
  for (const shell::LastName last : {shell::LastName::follow, shell::LastName::itself}) {
    auto rooted = t.scope.check(*resolved, last);
    if (!rooted) continue;
    const std::string whole = rooted->whole();
    if (!rooted->anchor.starts_with('/') || rooted->below.starts_with('/') || whole.find("//") != std::string::npos ||
        has_dot_dot_component(whole) || !t.chosen(whole))
      __builtin_trap();
    auto opened = files::open_rooted(*rooted, O_PATH);
    if (!opened) continue;
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(opened->get());
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    if (length <= 0 || !t.chosen(std::string_view(target, static_cast<std::size_t>(length)))) __builtin_trap();
  }
  return 0;
}
