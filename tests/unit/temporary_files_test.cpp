// What a save leaves behind when the process ends in the middle of it (a
// quit, a kill), and the random names it makes. Each case that sets the
// process's records folder or its quit runs in a child process of its own.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <thread>

#include "common/random.h"
#include "files/file_ops.h"
#include "files/io.h"
#include "files/temporary_records.h"
#include "support/as_user.h"
#include "support/temp_dir.h"

namespace zorva::files {
namespace {

using namespace std::chrono_literals;
using test::names_in;
using test::read_text;
using test::write_text;

Result<void> save(const std::string& path, const std::string& text) {
  return write_file(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

TEST(RandomHex, TheKernelsRefusalIsAnErrorNotAnEndlessLoop) {
  static int calls;
  const struct {
    const char* name;
    RandomSource source;
    std::string expected;  // the error, or "" for hex
  } cases[] = {
      {"refused (a seccomp filter)",
       [](void*, std::size_t, unsigned) -> ssize_t {
         ++calls;
         errno = ENOSYS;
         return -1;
       },
       "Function not implemented (os error 38)"},
      {"interrupted once, then given",
       [](void* buffer, std::size_t size, unsigned) -> ssize_t {
         if (++calls == 1) {
           errno = EINTR;
           return -1;
         }
         std::memset(buffer, 0xab, size);
         return static_cast<ssize_t>(size);
       },
       ""},
      {"nothing given, nothing said", [](void*, std::size_t, unsigned) -> ssize_t { return ++calls, 0; },
       "Input/output error (os error 5)"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    calls = 0;
    const auto made = random_hex(6, each.source);
    EXPECT_LE(calls, 2);
    if (each.expected.empty()) {
      ASSERT_TRUE(made);
      EXPECT_EQ(*made, "abababababab");
    } else {
      ASSERT_FALSE(made);
      EXPECT_EQ(made.error().text, each.expected);
    }
  }
  const auto real = random_hex(24);
  ASSERT_TRUE(real);
  EXPECT_EQ(real->size(), 48u);
  EXPECT_EQ(real->find_first_not_of("0123456789abcdef"), std::string::npos);
}

// A system on which the process is killed once the first piece of a
// temporary file is written.
class KilledMidWrite : public Io {
 public:
  ssize_t write(int fd, const void* buffer, std::size_t size) override {
    const ssize_t wrote = Io::write(fd, buffer, std::min<std::size_t>(size, 4096));
    std::_Exit(9);
    return wrote;
  }
};

// A killed run's temporary file goes at the next start; a user's file that
// merely looks like one (another run's token, not a regular file, in another
// folder than the one recorded), or one whose save still runs in a live
// process, stays.
TEST(TemporaryRecords, TheNextStartRemovesWhatAKilledRunLeftAndNothingElse) {
  test::TempDir dir;
  const std::string records = dir / "state/saves-in-flight";
  write_text(dir / "doc.txt", "old");
  write_text(dir / ".doc.txt.~0123456789ab01234567", "the user's own");
  // The first run is killed half-way through its save.
  EXPECT_FALSE(test::run_in_child([&] { return keep_temporary_records_in(records), true; },
                                  [&] {
                                    KilledMidWrite killed;
                                    ScopedIo scoped(killed);
                                    (void)save(dir / "doc.txt", std::string(100'000, 'n'));
                                    return std::string("not killed");
                                  }));
  EXPECT_EQ(read_text(dir / "doc.txt"), "old");
  ASSERT_EQ(names_in(dir.path()).size(), 4u) << "doc.txt, the look-alike, state and the temporary file";
  ASSERT_EQ(names_in(records).size(), 1u);

  // Records that are not a save's (damaged, planted, of an earlier form)
  // remove nothing that is not of their run's form in their very folder.
  struct stat folder {};
  ASSERT_EQ(::stat(dir.path().c_str(), &folder), 0);
  const std::string device = std::to_string(folder.st_dev), inode = std::to_string(folder.st_ino);
  const std::string mark("saves in folders\0", 17);
  write_text(dir / "thesis.tex", "years of work");
  ASSERT_EQ(::mkdir((dir / ".notes.~bbbbbbbbbbbb00000000").c_str(), 0700), 0);
  write_text(dir / ".notes.~aaaaaaaaaaaa00000000", "kept: its record names another folder");
  write_text(records + "/aaaaaaaaaaaa",
             mark + device + '\0' + std::to_string(folder.st_ino + 1) + '\0' + dir.path() + '\0');
  write_text(records + "/bbbbbbbbbbbb", mark + device + '\0' + inode + '\0' + dir.path() + '\0');
  write_text(records + "/cccccccccccc", device + '\0' + inode + '\0' + "thesis.tex" + '\0' + dir.path() + '\0');

  // The next run.
  EXPECT_EQ(test::run_in_child([&] { return keep_temporary_records_in(records), true; }, [] { return "started"; }),
            "started");
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{".doc.txt.~0123456789ab01234567", ".notes.~aaaaaaaaaaaa00000000",
                                   ".notes.~bbbbbbbbbbbb00000000", "doc.txt", "state", "thesis.tex"}));
  EXPECT_EQ(read_text(dir / ".doc.txt.~0123456789ab01234567"), "the user's own");
  EXPECT_TRUE(names_in(records).empty());
}

// Saves in one folder record it once: the record does not grow with the
// saves, and a folder's entry is written before its first temporary file.
TEST(TemporaryRecords, AFolderIsRecordedOnceWhateverTheSaves) {
  test::TempDir dir;
  const std::string records = dir / "records";
  ASSERT_EQ(::mkdir((dir / "a").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((dir / "b").c_str(), 0700), 0);
  const auto said = test::run_in_child([&] { return keep_temporary_records_in(records), true; },
                                       [&] {
                                         std::string sizes;
                                         for (const char* file : {"a/1", "a/1", "a/2", "b/1", "a/1", "b/2"}) {
                                           if (!save(dir / file, "text")) return std::string("not saved");
                                           struct stat record {};
                                           for (const std::string& name : names_in(records))
                                             ::stat((records + "/" + name).c_str(), &record);
                                           sizes += std::to_string(record.st_size) + " ";
                                         }
                                         return sizes;
                                       });
  // The mark, then one entry for a, then one for b.
  const std::size_t mark = 17;
  struct stat a {
  }, b{};
  ASSERT_EQ(::stat((dir / "a").c_str(), &a), 0);
  ASSERT_EQ(::stat((dir / "b").c_str(), &b), 0);
  const auto entry = [](const struct stat& info, const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    const std::size_t size =
        std::to_string(info.st_dev).size() + std::to_string(info.st_ino).size() + 3 + (real ? std::strlen(real) : 0);
    std::free(real);
    return size;
  };
  const std::size_t one = mark + entry(a, dir / "a"), two = one + entry(b, dir / "b");
  EXPECT_EQ(said, std::to_string(one) + " " + std::to_string(one) + " " + std::to_string(one) + " " +
                      std::to_string(two) + " " + std::to_string(two) + " " + std::to_string(two) + " ");
}

// A quit while a large save writes its temporary file: the save stops at the
// next piece, the temporary file goes, the old content stays; a quit waits
// for it.
TEST(TemporaryRecords, AQuitStopsASaveAndLeavesTheOldContent) {
  test::TempDir dir;
  const std::string records = dir / "records";
  write_text(dir / "doc.txt", "old");
  // The quit comes while the first piece is written.
  class QuitMidWrite : public Io {
   public:
    ssize_t write(int fd, const void* buffer, std::size_t size) override {
      if (!quitting_) {
        quitting_.emplace([] { end_saves(10s); });
        while (!saves_ending()) std::this_thread::yield();
      }
      return Io::write(fd, buffer, size);
    }
    std::optional<std::jthread> quitting_;
  };
  const auto said = test::run_in_child([&] { return keep_temporary_records_in(records), true; },
                                       [&] {
                                         QuitMidWrite quit;
                                         ScopedIo scoped(quit);
                                         auto saved = save(dir / "doc.txt", std::string(20 << 20, 'n'));
                                         return saved ? std::string("saved") : saved.error().text;
                                       });
  EXPECT_EQ(said, "the app is quitting: the save was stopped and the old content kept");
  EXPECT_EQ(read_text(dir / "doc.txt"), "old");
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"doc.txt", "records"}));
  EXPECT_TRUE(names_in(records).empty());
}

}  // namespace
}  // namespace zorva::files
