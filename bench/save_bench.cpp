// A whole-file save through the file-system service as the app makes it (its
// folder recorded in a state folder at the first save there, the hidden
// file made, given the old file's owner, mode and attributes, written,
// fdatasync, renamed over the target, the folder flushed) against the save as
// it once was (open with O_TRUNC, write, close: fast, and a stump on a full
// disk or a power cut), and against that old save with one fdatasync, which
// is what durability alone costs. All three write the same bytes over the
// same existing file on the same disk ($TMPDIR, else /tmp), alternating,
// best of 7 rounds. bench/save_against.sh sets it against an earlier
// revision's save.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "files/io.h"
#include "files/temporary_records.h"
#include "services/fs_operations.h"
#include "support/temp_dir.h"

using Clock = std::chrono::steady_clock;
using namespace zorva;

namespace {

void old_save(const std::string& path, std::string_view bytes, bool flush) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  if (flush && ::fdatasync(fd) != 0) std::abort();
  ::close(fd);
}

// What the folder's flush after the rename costs: the same save without it.
class SkippedFolderFlush : public files::Io {
 public:
  int fsync(int) override { return 0; }
};

double micros_per_call(int calls, const std::function<void()>& work) {
  const auto start = Clock::now();
  for (int i = 0; i < calls; ++i) work();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls;
}

}  // namespace

// `save_bench unrecorded`: the temporary files' names kept in memory only, as
// in a tool without a state folder, which shows what the records cost.
int main(int argc, char** argv) {
  test::TempDir dir;
  if (argc < 2 || std::string_view(argv[1]) != "unrecorded")
    files::keep_temporary_records_in(dir / "state/saves-in-flight");
  const std::string path = dir / "doc.txt";
  const services::FsPath at{{dir.path(), "doc.txt"}, path};
  struct Size {
    const char* name;
    std::size_t bytes;
    int calls;
  };
  for (const Size size : {Size{"4 KiB", 4096, 400}, Size{"1 MiB", 1 << 20, 60}, Size{"10 MiB", 10 << 20, 10}}) {
    const std::string bytes(size.bytes, 'b');
    test::write_text(path, bytes);
    double now = 1e18, unflushed_folder = 1e18, before = 1e18, before_flushed = 1e18;
    const auto save = [&] {
      if (!services::fs_write_file(at, bytes, {})) std::abort();
    };
    for (int round = 0; round < 7; ++round) {
      now = std::min(now, micros_per_call(size.calls, save));
      {
        SkippedFolderFlush skipped;
        files::ScopedIo scoped(skipped);
        unflushed_folder = std::min(unflushed_folder, micros_per_call(size.calls, save));
      }
      before = std::min(before, micros_per_call(size.calls, [&] { old_save(path, bytes, false); }));
      before_flushed = std::min(before_flushed, micros_per_call(size.calls, [&] { old_save(path, bytes, true); }));
    }
    std::printf(
        "save %s: now %.0f us, before %.0f us (ratio %.2f), before + fdatasync %.0f us (ratio %.2f); "
        "now without the folder's flush %.0f us (ratio to before + fdatasync %.2f)\n",
        size.name, now, before, now / before, before_flushed, now / before_flushed, unflushed_folder,
        unflushed_folder / before_flushed);
  }
}
