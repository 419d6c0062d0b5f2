/*
 * Checks how a path becomes a file URL: the path must exist, its spelling is kept, and only
 * certain bytes are escaped. The round trip through path_from_argument shows that the URL leads
 * back to the same name.
 */
#include "files/file_url.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "services/fs_path.h"
#include "support/as_user.h"
#include "support/temp_dir.h"

namespace zorva::files {
namespace {

TEST(GetFileUrl, NothingIsNormalisedOrResolved) {
  test::TempDir dir;
  test::make_dirs(dir / "docs");
  test::write_text(dir / "docs/a.png", "");
  ASSERT_EQ(::symlink("docs/a.png", (dir / "link.png").c_str()), 0);
  // The relative cases are looked up from the working directory, which belongs to the whole
  // process; it is set back to "/" before the temporary folder goes away.
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  struct Case {
    std::string path, url;
  };
  const Case cases[] = {
      {dir / "docs", "file://" + (dir / "docs")},
      {dir / "link.png", "file://" + (dir / "link.png")},
      {"docs/a.png", "file://docs/a.png"},
      {"./docs//a.png", "file://./docs//a.png"},
      {dir / "docs/../docs/a.png", "file://" + (dir / "docs/../docs/a.png")},
  };
  for (const Case& c : cases) EXPECT_EQ(get_file_url(c.path).value(), c.url);
  ASSERT_EQ(::chdir("/"), 0);
}

// Each name's URL leads the file service back to that name, and to no
// other file: "notes#1.txt" once led to "notes", "%41.txt" to "A.txt".
TEST(GetFileUrl, EveryNameComesBackFromItsUrl) {
  test::TempDir dir;
  struct Case {
    std::string name, escaped;
  };
  // Valid UTF-8 stays as it is, but stray bytes are escaped: \xC3 is kept before \xA9, yet becomes
  // %C3 when a "." follows.
  const Case cases[] = {
      {"notes#1.txt", "notes%231.txt"},
      {"%41.txt", "%2541.txt"},
      {"what?.txt", "what%3F.txt"},
      {"My Notes.txt", "My%20Notes.txt"},
      {"tab\t.txt", "tab%09.txt"},
      {"line\nbreak", "line%0Abreak"},
      {"back\\slash", "back%5Cslash"},
      {"quote\"<>`{}", "quote%22%3C%3E%60%7B%7D"},
      {"bad\xFF\xC3.bin", "bad%FF%C3.bin"},
      {"caf\xC3\xA9 \xE2\x82\xAC.txt", "caf\xC3\xA9%20\xE2\x82\xAC.txt"},
      {"plain-name_1.2~[x]!$&'()*+,;=@:", "plain-name_1.2~[x]!$&'()*+,;=@:"},
  };
  for (const Case& c : cases) {
    test::write_text(dir / c.name, "");
    const std::string url = get_file_url(dir / c.name).value();
    EXPECT_EQ(url, "file://" + dir.path() + "/" + c.escaped) << c.escaped;
    const auto back = services::path_from_argument(url);
    ASSERT_TRUE(back) << url << ": " << back.error().text;
    EXPECT_EQ(*back, dir / c.name) << url;
  }
}

TEST(GetFileUrl, EveryFailureIsFileNotFound) {
  test::TempDir dir;
  ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
  // The last path is "/tmp" plus a NUL. Cut at the NUL it would name an existing folder and
  // succeed.
  for (const std::string& path : {dir / "none", std::string(), dir / "dangling", std::string("/tmp\0", 5)})
    EXPECT_EQ(get_file_url(path).error().text, "File not found") << path;
  test::make_dirs(dir / "private/inside");
  ::chmod((dir / "private").c_str(), 0600);
  // Without the execute bit the folder cannot be searched, and even this permission error is
  // reported as a missing file.
  EXPECT_EQ(test::run_unprivileged([&] { return get_file_url(dir / "private/inside").error().text; }),
            "File not found");
}

}  // namespace
}  // namespace zorva::files
