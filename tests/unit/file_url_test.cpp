#include "files/file_url.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/as_user.h"
#include "support/temp_dir.h"

namespace zorva::files {
namespace {

TEST(GetFileUrl, PathIsUsedCharacterForCharacter) {
  test::TempDir dir;
  test::make_dirs(dir / "docs");
  const std::string odd = dir / "My Notes #1 ?%\xC3\xA9.png";
  test::write_text(odd, "");
  test::write_text(dir / "docs/a.png", "");
  ASSERT_EQ(::symlink("docs/a.png", (dir / "link.png").c_str()), 0);
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  struct Case {
    std::string path, url;
  };
  const Case cases[] = {
      {odd, "file://" + odd},
      {dir / "docs", "file://" + (dir / "docs")},
      {dir / "link.png", "file://" + (dir / "link.png")},
      {"docs/a.png", "file://docs/a.png"},
      {"./docs//a.png", "file://./docs//a.png"},
      {dir / "docs/../docs/a.png", "file://" + (dir / "docs/../docs/a.png")},
  };
  for (const Case& c : cases) EXPECT_EQ(get_file_url(c.path).value(), c.url);
  ASSERT_EQ(::chdir("/"), 0);
}

TEST(GetFileUrl, EveryFailureIsFileNotFound) {
  test::TempDir dir;
  ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
  for (const std::string& path : {dir / "none", std::string(), dir / "dangling", std::string("/tmp\0", 5)})
    EXPECT_EQ(get_file_url(path).error().text, "File not found") << path;
  test::make_dirs(dir / "private/inside");
  ::chmod((dir / "private").c_str(), 0600);
  EXPECT_EQ(test::run_unprivileged([&] { return get_file_url(dir / "private/inside").error().text; }),
            "File not found");
}

}  // namespace
}  // namespace zorva::files
