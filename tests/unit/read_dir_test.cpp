/*
 * Checks how a folder listing is built, ordered and refused. Most tests fill a temporary folder,
 * call read_dir on it and compare names, paths, sizes or error texts. Sorting is also driven
 * directly through sort_entries, because directory order on a real disk cannot be chosen. Failures
 * that are hard to provoke on disk go through collect_entries instead, fed by a scripted reader
 * that hands out names and then attribute results or an errno.
 */
#include "files/read_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>

#include "support/as_user.h"
#include "support/temp_dir.h"

namespace zorva::files {
namespace {

// Keeps the entries' order, so comparing the result checks sorting as well as content.
std::vector<std::string> names(const std::vector<FileEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.name);
  return out;
}

// GoogleTest builds a new fixture for each test, so each one starts with its own folder.
class ReadDir : public ::testing::Test {
 protected:
  test::TempDir dir;
};

TEST_F(ReadDir, FoldersFirstThenLowerCasedNames) {
  // The split literals keep the "c" of "clair" out of the hex escape, which would otherwise take
  // it in as another digit.
  for (const char* f : {"b.txt", "A.txt", "c.txt", "a10", "a9", "_notes", "alpha", "zebra",
                        "\xC3\xA9"
                        "clair",
                        ".hidden"})
    test::write_text(dir / f, "");
  test::make_dirs(dir / "Zeta");
  test::make_dirs(dir / "beta");
  auto listed = read_dir(dir.path());
  ASSERT_TRUE(listed) << listed.error().text;
  // Comparison is by character, not by number: "a10" precedes "a9" because "1" is below "9". "_"
  // (0x5F) comes before the lower-case letters, which puts "_notes" ahead of "A.txt", compared as
  // "a.txt". The accented name starts with byte 0xC3, above all ASCII, and ".hidden" is left out.
  EXPECT_EQ(names(*listed), (std::vector<std::string>{"beta", "Zeta", "_notes", "A.txt", "a10", "a9", "alpha", "b.txt",
                                                      "c.txt", "zebra",
                                                      "\xC3\xA9"
                                                      "clair"}));
}

TEST(SortEntries, FullLowerCaseMappingAndStability) {
  const auto file = [](std::string name) { return FileEntry{name, name, false, 0, ""}; };
  struct Case {
    std::vector<std::string> in, out;
  };
  const Case cases[] = {
      // Final sigma: "ΟΔΟΣ" lower-cases to "οδος" (ς, U+03C2), which sorts before "οδοσ" (σ, U+03C3).
      {{"\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"},
       {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83"}},
      // Names equal once lower-cased keep the order the directory gave.
      {{"b", "README", "readme", "Readme", "a"}, {"a", "b", "README", "readme", "Readme"}},
      // İ (U+0130) lower-cases to "i̇" (two code points): after "i", before "j".
      {{"j", "\xC4\xB0x", "i"}, {"i", "\xC4\xB0x", "j"}},
      // A prefix comes first.
      {{"ab", "a"}, {"a", "ab"}},
  };
  for (const Case& c : cases) {
    std::vector<FileEntry> entries;
    for (const auto& n : c.in) entries.push_back(file(n));
    sort_entries(entries);
    EXPECT_EQ(names(entries), c.out);
  }
}

TEST_F(ReadDir, EntryFields) {
  test::write_text(dir / "archive.tar.gz", "12345");
  test::write_text(dir / "Photo.JPG", "");
  test::write_text(dir / "Makefile", "");
  test::write_text(dir / "notes.", "");
  test::make_dirs(dir / "backup.old");
  test::make_dirs(dir / "target");
  ASSERT_EQ(::symlink("target", (dir / "link").c_str()), 0);
  // A folder's own size depends on the file system, so it is measured rather than written down.
  // lstat reads the link itself, where stat would follow it to "target".
  struct stat folder_info, link_info;
  ::stat((dir / "backup.old").c_str(), &folder_info);
  ::lstat((dir / "link").c_str(), &link_info);

  auto listed = read_dir(dir.path());
  ASSERT_TRUE(listed);
  struct Expected {
    std::string name, extension;
    bool is_dir;
    std::uint64_t size;
  };
  // Rows stand in listing order: the two folders, then the rest by lower-cased name. Only the last
  // dot counts for an extension, and a closing dot gives none, unlike path_extname, which returns
  // ".".
  const Expected expected[] = {
      {"backup.old", "old", true, static_cast<std::uint64_t>(folder_info.st_size)},
      {"target", "", true, static_cast<std::uint64_t>(folder_info.st_size)},
      {"archive.tar.gz", "gz", false, 5},
      // A link to a folder is not a folder; its size is the link's own.
      {"link", "", false, static_cast<std::uint64_t>(link_info.st_size)},
      {"Makefile", "", false, 0},
      {"notes.", "", false, 0},
      {"Photo.JPG", "JPG", false, 0},
  };
  // Must stop the test on a mismatch, since the loop indexes expected by the listing's size.
  ASSERT_EQ(listed->size(), std::size(expected));
  for (std::size_t i = 0; i < listed->size(); ++i) {
    const FileEntry& e = (*listed)[i];
    EXPECT_EQ(e.name, expected[i].name);
    EXPECT_EQ(e.path, dir / expected[i].name);
    EXPECT_EQ(e.extension, expected[i].extension) << e.name;
    EXPECT_EQ(e.is_dir, expected[i].is_dir) << e.name;
    EXPECT_EQ(e.size, expected[i].size) << e.name;
  }
}

TEST_F(ReadDir, PathsJoinTheListingPathAsGiven) {
  test::make_dirs(dir / "docs");
  test::write_text(dir / "docs/a.txt", "");
  // Relative listings need a known working directory. It belongs to the whole process, so the test
  // ends by moving back to "/".
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  struct Case {
    std::string listing, path;
  };
  // A slash is added only when the listing path lacks one at its end; nothing else is tidied, so
  // "docs//" keeps both slashes and "./docs" its dot.
  const Case cases[] = {
      {"docs", "docs/a.txt"}, {"docs/", "docs/a.txt"}, {"docs//", "docs//a.txt"}, {"./docs", "./docs/a.txt"}};
  for (const Case& c : cases) {
    auto listed = read_dir(c.listing);
    ASSERT_TRUE(listed) << c.listing;
    EXPECT_EQ(listed->at(0).path, c.path);
  }
  auto root = read_dir("/");
  ASSERT_TRUE(root);
  bool found_tmp = false;
  // The root already ends in a slash, so the joined path must be "/tmp" and not "//tmp". The scan
  // is needed because the other entries differ between machines.
  for (const auto& e : *root) found_tmp |= e.path == "/tmp";
  EXPECT_TRUE(found_tmp);
  ASSERT_EQ(::chdir("/"), 0);
}

TEST_F(ReadDir, ListsThroughALinkWithTheLinksPaths) {
  test::make_dirs(dir / "real");
  test::write_text(dir / "real/a.txt", "");
  ASSERT_EQ(::symlink("real", (dir / "alias").c_str()), 0);
  auto listed = read_dir(dir / "alias");
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->at(0).path, dir / "alias/a.txt");
}

TEST_F(ReadDir, InvalidUtf8NamesAreRepaired) {
  test::write_text(dir / "bad\xFF.t\xFExt", "");
  auto listed = read_dir(dir.path());
  ASSERT_TRUE(listed);
  // Each invalid byte becomes U+FFFD (EF BF BD) in name, path and extension alike. The repaired
  // path therefore no longer spells the name on disk.
  EXPECT_EQ(listed->at(0).name, "bad\xEF\xBF\xBD.t\xEF\xBF\xBDxt");
  EXPECT_EQ(listed->at(0).path, dir / "bad\xEF\xBF\xBD.t\xEF\xBF\xBDxt");
  EXPECT_EQ(listed->at(0).extension, "t\xEF\xBF\xBDxt");
}

TEST_F(ReadDir, EmptyOrHiddenOnlyIsEmpty) {
  test::write_text(dir / ".a", "");
  test::make_dirs(dir / ".git");
  auto listed = read_dir(dir.path());
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->empty());
}

TEST_F(ReadDir, Failures) {
  test::write_text(dir / "file.txt", "");
  ASSERT_EQ(::symlink("missing", (dir / "dangling").c_str()), 0);
  // The explicit length keeps the NUL in the last path. Cut at that NUL, it would name the
  // temporary folder, which exists, and the listing would succeed.
  for (const std::string& path :
       {dir / "file.txt", dir / "none", std::string(), dir / "dangling", dir.path() + std::string("\0x", 2)})
    EXPECT_EQ(read_dir(path).error().text, "Directory not found: " + path);
}

TEST_F(ReadDir, PermissionFailuresAsAnUnprivilegedUser) {
  test::make_dirs(dir / "locked/inner");
  test::make_dirs(dir / "closed");
  test::write_text(dir / "closed/x", "");
  test::make_dirs(dir / "unsearchable");
  test::write_text(dir / "unsearchable/.hidden", "");
  ::chmod((dir / "closed").c_str(), 0311);        // searchable, not readable
  ::chmod((dir / "locked").c_str(), 0600);        // not searchable
  ::chmod((dir / "unsearchable").c_str(), 0644);  // readable, entries' attributes are not
  // The modes must be tested without root, which bypasses them. The three texts travel back as one
  // string, parted by "|". A folder that cannot be reached reads as not found, while one that is
  // reached but unreadable reports the errno. "unsearchable" holds just a hidden file and still
  // fails, so attributes are read even for names that would be left out.
  const std::string result = test::run_unprivileged([&] {
    return read_dir(dir / "closed").error().text + "|" + read_dir(dir / "locked/inner").error().text + "|" +
           read_dir(dir / "unsearchable").error().text;
  });
  EXPECT_EQ(result, "Permission denied (os error 13)|Directory not found: " + (dir / "locked/inner") +
                        "|Permission denied (os error 13)");
}

// A scripted directory: names in order, with per-name attribute results.
struct ScriptedDirectory {
  std::vector<std::string> names;
  int fail_after = -1;  // errno returned once the names run out, or -1 for a clean end
  std::map<std::string, int> attribute_errors;
  std::size_t next_index = 0;

  // Both callbacks capture this, so the directory must outlive its reader and stay in place.
  // next_index is not rewound, so the names are handed out once.
  DirectoryReader reader() {
    return {
        .next = [this](int& error) -> std::optional<std::string> {
          if (next_index < names.size()) return names[next_index++];
          // error is touched only after the last name; left alone, it marks a clean end.
          if (fail_after > 0) error = fail_after;
          return std::nullopt;
        },
        .attributes =
            [this](const std::string& name, struct stat& info) {
              // Unless a test scripts an error, each name looks like an empty regular file.
              info = {};
              info.st_mode = S_IFREG;
              const auto found = attribute_errors.find(name);
              return found == attribute_errors.end() ? 0 : found->second;
            },
    };
  }
};

TEST(CollectEntries, EntryThatVanishesIsLeftOut) {
  // ENOENT stands for a file deleted between reading its name and its attributes; the names around
  // it must survive.
  ScriptedDirectory dir{{"a", "gone", "b"}, -1, {{"gone", ENOENT}}};
  auto reader = dir.reader();
  auto listed = collect_entries(reader, "d/");
  ASSERT_TRUE(listed);
  EXPECT_EQ(names(*listed), (std::vector<std::string>{"a", "b"}));
}

TEST(CollectEntries, OtherAttributeFailuresFailTheListing) {
  // The failing name is hidden and would not be listed anyway, yet its EIO still fails the whole
  // call.
  ScriptedDirectory dir{{"a", ".hidden"}, -1, {{".hidden", EIO}}};
  auto reader = dir.reader();
  EXPECT_EQ(collect_entries(reader, "d/").error().text, "Input/output error (os error 5)");
}

TEST(CollectEntries, StreamFailureIsReportedNotTruncated) {
  // Both names arrive before the EIO. Returning them would pass a partial listing off as complete,
  // so the result must be the error.
  ScriptedDirectory dir{{"a", "b"}, EIO, {}};
  auto reader = dir.reader();
  EXPECT_EQ(collect_entries(reader, "d/").error().text, "Input/output error (os error 5)");
}

}  // namespace
}  // namespace zorva::files
