// The file-system service's failure texts for refusals of the system itself,
// seen as an unprivileged user (the tests run as root in CI).

#include "services/fs_operations.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/as_user.h"
#include "support/temp_dir.h"

namespace zorva::services {
namespace {

TEST(FsOperations, RefusalsOfTheSystemNameTheActionThePathAndTheError) {
  test::TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  test::make_dirs(dir / "locked");
  test::write_text(dir / "locked/f", "x");
  ::chmod((dir / "locked").c_str(), 0700);
  test::make_dirs(dir / "readonly");
  test::write_text(dir / "readonly/file", "x");
  ::chmod((dir / "readonly").c_str(), 0555);
  ::chmod((dir / "readonly/file").c_str(), 0444);

  const auto at = [&](std::string name) { return FsPath{{dir.path(), name}, "shown/" + name}; };
  const std::string got = test::run_unprivileged([&] {
    std::string out;
    const auto note = [&](const auto& result) { out += (result ? std::string("ok") : result.error().text) + "\n"; };
    note(fs_read_dir(at("locked")));
    note(fs_stat(at("locked/f")));
    note(fs_read_file(at("locked/f")));
    note(fs_open_lines(at("locked/f")));
    note(fs_write_file(at("readonly/new"), "x", {}));
    note(fs_mkdir(at("readonly/d"), false, 0777));
    note(fs_remove(at("readonly/file"), false));
    note(fs_rename(at("readonly/file"), at("readonly/moved")));
    auto file = fs_open(at("readonly/file"), files::OpenOptions{.read = true});
    if (file) note((*file)->write(std::vector<std::uint8_t>{1}));
    return out;
  });
  const std::string denied = " with error: Permission denied (os error 13)";
  EXPECT_EQ(got, "failed to read directory at path: shown/locked" + denied + "\n" +
                     "failed to get metadata of path: shown/locked/f" + denied + "\n" +
                     "failed to open file at path: shown/locked/f" + denied + "\n" +
                     "failed to open file at path: shown/locked/f" + denied + "\n" +
                     "failed to open file at path: shown/readonly/new" + denied + "\n" +
                     "failed to create directory at path: shown/readonly/d" + denied + "\n" +
                     "failed to remove path: shown/readonly/file" + denied + "\n" +
                     "failed to rename old path: shown/readonly/file to new path: shown/readonly/moved" + denied +
                     "\n" + "failed to write bytes to file with error: Bad file descriptor (os error 9)\n");
}

// A chain of `depth` folders "d", a file "f" in each, under `top`.
void make_chain(const std::string& top, int depth) {
  int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY);
  for (int level = 0; level < depth; ++level) {
    ::mkdirat(fd, "d", 0755);
    ::close(::openat(fd, "f", O_CREAT | O_WRONLY, 0644));
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
  }
  ::close(fd);
}

// Deeper than the walk keeps folders open: each entry is checked once, then
// everything goes, at any depth.
TEST(FsOperations, ARecursiveRemoveOfADeepTreeChecksEachEntryOnceAndEnds) {
  for (const int depth : {60, 500, 3000}) {
    test::TempDir dir;
    test::make_dirs(dir / "top");
    make_chain(dir / "top", depth);
    std::size_t asked = 0;
    const auto removed = fs_remove(FsPath{{dir.path(), "top"}, "top"}, true, [&](std::string_view) -> Result<void> {
      ++asked;
      return {};
    });
    EXPECT_TRUE(removed) << depth << ": " << (removed ? "" : removed.error().text);
    EXPECT_FALSE(test::exists(dir / "top")) << depth;
    // Every folder and file once before the removal, and once more as it goes.
    EXPECT_EQ(asked, 2u * 2u * static_cast<std::size_t>(depth)) << depth;
  }
}

// A folder high up renamed while the check is deep below it: the walk cannot
// find its way back, so it fails and nothing is removed.
TEST(FsOperations, ATreeThatChangesUnderTheCheckFailsWithNothingRemoved) {
  test::TempDir dir;
  test::make_dirs(dir / "top");
  make_chain(dir / "top", 120);
  std::string at_depth_5 = dir / "top";
  for (int i = 0; i < 5; ++i) at_depth_5 += "/d";
  bool renamed = false;
  const auto removed =
      fs_remove(FsPath{{dir.path(), "top"}, "top"}, true, [&](std::string_view relative) -> Result<void> {
        if (!renamed && relative.size() > 2 * 100) {
          renamed = ::rename((at_depth_5 + "/d").c_str(), (at_depth_5 + "/moved").c_str()) == 0;
        }
        return {};
      });
  ASSERT_TRUE(renamed);
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error().text, "failed to remove path: top with error: Stale file handle (os error 116)");
  EXPECT_TRUE(test::exists(dir / "top/f"));
  EXPECT_TRUE(test::exists(at_depth_5 + "/moved/f"));
}

}  // namespace
}  // namespace zorva::services
