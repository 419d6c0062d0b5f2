// Site data kept before the program had a name is carried over once, whole,
// and never over data the named program already has.

#include "shell/site_data.h"

#include <gtest/gtest.h>

#include <filesystem>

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

}  // namespace
}  // namespace zorva::shell
