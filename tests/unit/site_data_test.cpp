// Site data kept before the program had a name is carried over once, whole,
// and never over data the named program already has.

#include "shell/site_data.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/small_disk.h"
#include "support/temp_dir.h"

namespace zorva::shell {
namespace {

using test::TempDir, test::make_dirs, test::write_text, test::read_text;

TEST(SiteData, CarriedOverOnceWholeAndNeverOverNewerData) {
  TempDir dir;
  make_dirs(dir / "webkitgtk/localstorage");
  write_text(dir / "webkitgtk/localstorage/origin.sqlite", "kept");
  const std::string earlier = dir / "webkitgtk", now = dir / "zorva-workspace";

  EXPECT_EQ(carry_over_site_data(earlier, now), "");
  EXPECT_EQ(read_text(dir / "zorva-workspace/localstorage/origin.sqlite"), "kept");
  EXPECT_EQ(read_text(dir / "webkitgtk/localstorage/origin.sqlite"), "kept") << "the shared folder stays";
  EXPECT_FALSE(std::filesystem::exists(dir / "zorva-workspace.carrying-over"));

  write_text(dir / "zorva-workspace/localstorage/origin.sqlite", "newer");
  EXPECT_EQ(carry_over_site_data(earlier, now), "");
  EXPECT_EQ(read_text(dir / "zorva-workspace/localstorage/origin.sqlite"), "newer") << "never over the program's own";

  EXPECT_EQ(carry_over_site_data(dir / "missing", dir / "other"), "");
  EXPECT_FALSE(std::filesystem::exists(dir / "other")) << "nothing to carry, nothing made";
}

// What a hostile neighbour leaves in the old folder: links are carried as
// links (never followed out of it), a FIFO is left behind without hanging the
// copy, an odd name goes as it is; a new folder that is a link (even dangling)
// is never written through.
TEST(SiteData, LinksFifosAndOddNamesInTheOldFolder) {
  TempDir dir;
  make_dirs(dir / "outside");
  write_text(dir / "outside/secret", "outside");
  make_dirs(dir / "webkitgtk/storage");
  write_text(dir / "webkitgtk/storage/\xff\xfe name", "odd");
  ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "webkitgtk/to-folder").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "webkitgtk/dangling").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir / "webkitgtk/storage/fifo").c_str(), 0600), 0);

  EXPECT_EQ(carry_over_site_data(dir / "webkitgtk", dir / "zorva-workspace"), "");
  EXPECT_EQ(read_text(dir / "zorva-workspace/storage/\xff\xfe name"), "odd");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "zorva-workspace/to-folder")) << "a link stays a link";
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "zorva-workspace/dangling"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / "zorva-workspace/storage/fifo")));

  ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / "linked").c_str()), 0);
  EXPECT_EQ(carry_over_site_data(dir / "webkitgtk", dir / "linked"), "");
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere")) << "nothing written through a link";
}

// A disk that fills up half-way: nothing is installed, nothing half-copied
// is left, the failure is said, and the next start tries again.
TEST(SiteData, ACopyThatFailsInstallsNothingAndIsTriedAgain) {
  TempDir dir;
  make_dirs(dir / "webkitgtk");
  for (int i = 0; i < 20; ++i) write_text(dir / ("webkitgtk/file" + std::to_string(i)), std::string(40'000, 'd'));
  std::string now;
  {
    test::SmallDisk disk(256 * 1024);
    now = disk / "zorva-workspace";
    const std::string failed = carry_over_site_data(dir / "webkitgtk", now);
    // (The library words a full disk under sendfile as an I/O error.)
    EXPECT_NE(failed.find("could not carry the site data over"), std::string::npos) << failed;
    EXPECT_NE(failed.find("tried again at the next start"), std::string::npos) << failed;
    EXPECT_FALSE(std::filesystem::exists(now)) << "a partial copy was installed";
    EXPECT_FALSE(std::filesystem::exists(now + ".carrying-over"));
    EXPECT_TRUE(site_data_to_carry_over(dir / "webkitgtk", now)) << "not tried again";
  }
  now = dir / "zorva-workspace";
  EXPECT_EQ(carry_over_site_data(dir / "webkitgtk", now), "");
  EXPECT_EQ(read_text(now + "/file19"), std::string(40'000, 'd'));
}

}  // namespace
}  // namespace zorva::shell
