// Path arithmetic as Node's path.posix gives it, and the well-known folders.

#include <gtest/gtest.h>

#include "services/base_directory.h"
#include "services/posix_path.h"

namespace zorva::services {
namespace {

TEST(PosixPath, SplitsNamesAsNodeDoes) {
  struct Case {
    const char* path;
    const char* base;
    const char* dir;
    const char* ext;
  };
  // The rows cover the edges. Trailing slashes are skipped before the name is cut, so "/a//b//"
  // gives "b" and "/a". A leading dot starts no extension, as in ".bashrc", while a closing dot is
  // an extension by itself, as in "b.".
  const Case cases[] = {
      {"/a/b.txt", "b.txt", "/a", ".txt"},
      {"/a/b.txt/", "b.txt", "/a", ".txt"},
      {"/a//b//", "b", "/a", ""},
      {"b.txt", "b.txt", ".", ".txt"},
      {"/", "", "/", ""},
      {"", "", ".", ""},
      {"/a", "a", "/", ""},
      {".bashrc", ".bashrc", ".", ""},
      {"a/.bashrc.bak", ".bashrc.bak", "a", ".bak"},
      {"b.", "b.", ".", "."},
      {"..", "..", ".", ""},
      {"a/..", "..", "a", ""},
      {"archive.tar.gz", "archive.tar.gz", ".", ".gz"},
      {"/dir.d/file", "file", "/dir.d", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(path_basename(c.path), c.base);
    EXPECT_EQ(path_dirname(c.path), c.dir);
    EXPECT_EQ(path_extname(c.path), c.ext);
  }
  // The suffix comes off only when the name ends in it, so ".md" leaves "b.txt" whole.
  EXPECT_EQ(path_basename("/a/b.txt", ".txt"), "b");
  EXPECT_EQ(path_basename("/a/.txt", ".txt"), ".txt");  // never down to nothing
  EXPECT_EQ(path_basename("/a/b.txt", ".md"), "b.txt");
}

TEST(PosixPath, NormalizesJoinsAndResolvesAsNodeDoes) {
  // A ".." removes the name before it. With none left, a relative path keeps it ("a/../.." gives
  // "..") and an absolute one drops it ("/../a" gives "/a"). A closing slash in the input
  // survives.
  const std::pair<const char*, const char*> normalized[] = {
      {"", "."},
      {".", "."},
      {"/", "/"},
      {"//a//b", "/a/b"},
      {"/a/./b/../c", "/a/c"},
      {"/../a", "/a"},
      {"a/../..", ".."},
      {"../a/../b", "../b"},
      {"a/b/", "a/b/"},
      {"./", "./"},
      {"a/..", "."},
      {"/a/b/..", "/a"},
  };
  for (const auto& [path, expected] : normalized) EXPECT_EQ(path_normalize(path), expected) << path;

  EXPECT_EQ(path_join({}), ".");
  EXPECT_EQ(path_join({"", ""}), ".");
  EXPECT_EQ(path_join({"/a", "b", "../c", "d/"}), "/a/c/d/");
  EXPECT_EQ(path_join({"a", "/b"}), "a/b");  // join does not restart at an absolute part

  EXPECT_EQ(path_resolve({"a", "b"}, "/home/me"), "/home/me/a/b");
  // "/z" discards both the parts before it and the base folder. The closing slash of "w/" is
  // dropped, whereas path_join keeps the one on "d/".
  EXPECT_EQ(path_resolve({"/x", "y", "/z", "w/"}, "/home/me"), "/z/w");
  // Two of the four steps up consume "me" and "home"; the other two stay at the root.
  EXPECT_EQ(path_resolve({"../../../.."}, "/home/me"), "/");
  EXPECT_EQ(path_resolve({}, "/home/me"), "/home/me");
  EXPECT_TRUE(path_is_absolute("/a"));
  EXPECT_FALSE(path_is_absolute("a/b"));
  EXPECT_FALSE(path_is_absolute(""));
}

TEST(BaseDirectories, EveryNumberNamesAFolderAndUndefinedOnesFail) {
  FolderSources sources{.identifier = "com.zorva.workspace", .resource_folder = "/usr/share/zorva-workspace"};
  // A reference into sources, so the folders set here and those reset further down are what
  // resolve_base_directory sees.
  shell::SystemFolders& s = sources.system;
  s.home = "/home/u", s.cache = "/home/u/.cache", s.config = "/home/u/.config", s.data = "/home/u/.local/share";
  s.state = "/home/u/.local/state", s.temp = "/tmp", s.runtime = "/run/user/1000", s.executables = "/home/u/.local/bin";
  s.fonts = "/home/u/.local/share/fonts", s.desktop = "/home/u/Desktop", s.documents = "/home/u/Documents";
  s.downloads = "/home/u/Downloads", s.music = "/home/u/Music", s.pictures = "/home/u/Pictures";
  s.public_share = "/home/u/Public", s.templates = "/home/u/Templates", s.videos = "/home/u/Videos";
  // Row i belongs to number i + 1, so the order matters. Numbers 4 and 5 share a folder, as do 14
  // and 15; the rows from 13 to 17 end in the identifier.
  const char* expected[] = {
      "/home/u/Music",
      "/home/u/.cache",
      "/home/u/.config",
      "/home/u/.local/share",
      "/home/u/.local/share",
      "/home/u/Documents",
      "/home/u/Downloads",
      "/home/u/Pictures",
      "/home/u/Public",
      "/home/u/Videos",
      "/usr/share/zorva-workspace",
      "/tmp",
      "/home/u/.config/com.zorva.workspace",
      "/home/u/.local/share/com.zorva.workspace",
      "/home/u/.local/share/com.zorva.workspace",
      "/home/u/.cache/com.zorva.workspace",
      "/home/u/.local/state/com.zorva.workspace",
      "/home/u/Desktop",
      "/home/u/.local/bin",
      "/home/u/.local/share/fonts",
      "/home/u",
      "/run/user/1000",
      "/home/u/Templates",
  };
  for (int number = 1; number <= 23; ++number) {
    const auto directory = base_directory(number);
    // Stops the test before an empty result is dereferenced on the next line.
    ASSERT_TRUE(directory) << number;
    // The "?" turns a failed lookup into an ordinary mismatch that shows the number.
    EXPECT_EQ(resolve_base_directory(*directory, sources).value_or("?"), expected[number - 1]) << number;
  }
  EXPECT_EQ(variable_name(BaseDirectory::app_local_data), "$APPLOCALDATA");
  // 0 and 24 sit just outside the valid range of 1 to 23.
  for (const std::int64_t bad : {0, 24, -1})
    EXPECT_EQ(base_directory(bad).error().text,
              "unknown base directory " + std::to_string(bad) + ": expected a number from 1 to 23");

  // Done after the loop, which needs all the folders defined. An absent folder must give an error
  // that carries the variable's name, not an empty path.
  s.runtime.reset();
  s.music.reset();
  EXPECT_EQ(resolve_base_directory(BaseDirectory::runtime, sources).error().text,
            "the folder $RUNTIME is not defined on this system");
  EXPECT_EQ(resolve_base_directory(BaseDirectory::audio, sources).error().text,
            "the folder $AUDIO is not defined on this system");
}

}  // namespace
}  // namespace zorva::services
