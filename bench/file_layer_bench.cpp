// The file-system service's reads, writes and listings through the file
// layer (the scope's check, then every name opened from the admitted
// folder's descriptor, never through a link) against the same work done as
// it was before that layer: the same check, then the system calls by name.
// Both run in the same process, alternating, best of several rounds.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "calls/json_writer.h"
#include "permissions/run_scope.h"
#include "services/fs_operations.h"
#include "support/temp_dir.h"

using Clock = std::chrono::steady_clock;
using namespace zorva;

namespace {

// The by-name forms, as they were: open or opendir the checked path.
std::string read_by_name(const permissions::RunScope& scope, const std::string& path) {
  const std::string checked = scope.check(path)->whole();
  const int fd = ::open(checked.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  std::string bytes;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::array<char, 256 * 1024> chunk;
  for (ssize_t got; (got = ::read(fd, chunk.data(), chunk.size())) > 0;) bytes.append(chunk.data(), std::size_t(got));
  ::close(fd);
  return bytes;
}

void write_by_name(const permissions::RunScope& scope, const std::string& path, std::string_view bytes) {
  const std::string checked = scope.check(path)->whole();
  const int fd = ::open(checked.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  ::close(fd);
}

std::string list_by_name(const permissions::RunScope& scope, const std::string& path) {
  const std::string checked = scope.check(path)->whole();
  DIR* dir = ::opendir(checked.c_str());
  std::string out = "[";
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (out.size() > 1) out += ',';
    out += "{\"name\":";
    json::append_string(out, name);
    out += std::string(",\"isDirectory\":") + (entry->d_type == DT_DIR ? "true" : "false") +
           ",\"isFile\":" + (entry->d_type == DT_REG ? "true" : "false") +
           ",\"isSymlink\":" + (entry->d_type == DT_LNK ? "true" : "false") + "}";
  }
  ::closedir(dir);
  return out + "]";
}

// Microseconds per call of each, the best of 7 alternating rounds.
std::pair<double, double> best_of(int calls, const std::function<void()>& layer, const std::function<void()>& by_name) {
  double best_layer = 1e18, best_name = 1e18;
  const auto time = [calls](const std::function<void()>& work) {
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) work();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls;
  };
  for (int round = 0; round < 7; ++round) {
    best_layer = std::min(best_layer, time(layer));
    best_name = std::min(best_name, time(by_name));
  }
  return {best_layer, best_name};
}

}  // namespace

int main() {
  test::TempDir dir;
  const std::string root = dir / "project/src/module";  // a few names deep, as real files are
  test::make_dirs(root + "/listing");
  for (int i = 0; i < 1000; ++i) test::write_text(root + "/listing/entry" + std::to_string(i) + ".txt", "");
  test::make_dirs(root + "/many");
  for (int i = 0; i < 10000; ++i) test::write_text(root + "/many/entry" + std::to_string(i) + ".txt", "");
  const std::string small(4096, 's'), large(1 << 20, 'l');
  test::write_text(root + "/small.bin", small);
  test::write_text(root + "/large.bin", large);
  permissions::RunScope scope;
  scope.allow_folder(dir / "project", true);
  const auto at = [&](const std::string& path, shell::LastName last = shell::LastName::follow) {
    return services::FsPath{*scope.check(path, last), path};
  };

  struct Row {
    const char* what;
    int calls;
    std::function<void()> layer, by_name;
  };
  const Row rows[] = {
      {"read 4 KiB", 20000, [&] { (void)services::fs_read_file(at(root + "/small.bin")); },
       [&] { (void)read_by_name(scope, root + "/small.bin"); }},
      {"read 1 MiB", 1000, [&] { (void)services::fs_read_file(at(root + "/large.bin")); },
       [&] { (void)read_by_name(scope, root + "/large.bin"); }},
      {"write 4 KiB", 10000, [&] { (void)services::fs_write_file(at(root + "/written.bin"), small, {}); },
       [&] { write_by_name(scope, root + "/written.bin", small); }},
      {"list 1,000 entries", 500, [&] { (void)services::fs_read_dir(at(root + "/listing")); },
       [&] { (void)list_by_name(scope, root + "/listing"); }},
      // What the entries' metadata adds to a listing, the same call without it as the baseline.
      {"list 10,000 entries with metadata", 50,
       [&] { (void)services::fs_read_dir(at(root + "/many"), &scope); },
       [&] { (void)services::fs_read_dir(at(root + "/many")); }},
  };
  for (const Row& row : rows) {
    const auto [layer, by_name] = best_of(row.calls, row.layer, row.by_name);
    std::printf("%s: file layer %.2f us, by name %.2f us, ratio %.2f\n", row.what, layer, by_name, layer / by_name);
  }
}
