/*
 * Runs the file operations against real files in a temporary folder and checks both the result and
 * what is left on disk. A test lays out its files with the helpers, calls one operation, and
 * compares either the value or the whole error text, which for system errors includes the error
 * number. Cases that need a resource limit or fewer rights run through helpers that bring back a
 * string, and the test then looks at the disk itself. Links, special files and NUL bytes in names
 * get cases of their own, since there a path can lead somewhere other than it seems.
 */
#include "files/file_ops.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "files/path.h"
#include "support/as_user.h"
#include "support/temp_dir.h"

namespace zorva::files {
namespace {

using test::exists;
using test::read_text;
using test::write_text;

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }
// Returns a copy, so the text outlives a temporary result such as the one from
// read_file(...).value().
std::string text_of(const FileContent& content) { return content.bytes; }

// An empty parent and no parent are different answers: "a.txt" has the parent "", while "/" and ""
// have none at all.
TEST(LexicalParent, Examples) {
  struct Case {
    std::string_view path;
    std::optional<std::string> parent;
  };
  // Repeated separators and inner or trailing "." parts are skipped, so "a/./b" and "a/b/." both
  // give "a". A leading "." stays, and ".." is kept as an ordinary part because nothing is looked
  // up on disk: "a/../b" gives "a/..".
  const Case cases[] = {
      {"/data/notes/a.txt", "/data/notes"},
      {"notes/a.txt/", "notes"},
      {"./a.txt", "."},
      {"/a.txt", "/"},
      {"a.txt", ""},
      {"/", std::nullopt},
      {"", std::nullopt},
      {"a//b", "a"},
      {"a/./b", "a"},
      {"a/b/.", "a"},
      {"../x", ".."},
      {"a/../b", "a/.."},
      {"//x", "/"},
      {"/./x", "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(lexical_parent(c.path), c.parent) << c.path;
}

class FileOps : public ::testing::Test {
 protected:
  test::TempDir dir;
};

TEST_F(FileOps, ReadFile) {
  write_text(dir / "hi", "Hi");
  write_text(dir / "empty", "");
  // The length is given because the literal contains a NUL, at which a plain conversion would stop
  // after one byte.
  write_text(dir / "binary", std::string("\xFF\x00\xFE", 3));
  EXPECT_EQ(text_of(read_file(dir / "hi").value()), "Hi");
  EXPECT_TRUE(read_file(dir / "empty").value().bytes.empty());
  EXPECT_EQ(text_of(read_file(dir / "binary").value()), std::string("\xFF\x00\xFE", 3));
  const std::string big(300000, 'z');
  write_text(dir / "big", big);
  EXPECT_EQ(text_of(read_file(dir / "big").value()), big);
  EXPECT_EQ(read_file(dir.path()).error().text, "Is a directory (os error 21)");
  EXPECT_EQ(read_file(dir / "none").error().text, "No such file or directory (os error 2)");
  // System calls take C strings, so without this refusal the path would be cut at the NUL and the
  // file "a" opened instead.
  EXPECT_EQ(read_file(std::string("a\0b", 3)).error().text, "file name contained an unexpected NUL byte");
}

// Not built with the address sanitizer, which reserves far more address
// space than the 4 GiB limit this test sets (see the README's build options).
#ifndef __SANITIZE_ADDRESS__
TEST_F(FileOps, ReadFileThatCannotBeHeldIsOutOfMemory) {
  // A sparse file of 1 TiB, read with the address space limited to 4 GiB.
  const std::string huge = dir / "huge";
  write_text(huge, "");
  // Extends the file without writing data, so it takes up almost no disk space. The cast comes
  // before the shift because 1 << 40 does not fit an int.
  ASSERT_EQ(::truncate(huge.c_str(), off_t(1) << 40), 0);
  // The first function sets the limit and reports whether that worked; the second does the read
  // and returns the text to compare. The failed allocation has to come back as an ordinary error
  // and must not end the process.
  const auto result = test::run_in_child(
      [] {
        const rlimit limit{4ul << 30, 4ul << 30};
        return ::setrlimit(RLIMIT_AS, &limit) == 0;
      },
      [&] { return read_file(huge).error().text; });
  EXPECT_EQ(result, "out of memory");
}
#endif

// A read that stopped at the reported size would return nothing here, so reading has to go on
// until the end of the file.
TEST_F(FileOps, ReadFileGrowsPastTheReportedSize) {
  // Files under /proc report size 0 but have content.
  auto status = read_file("/proc/self/status");
  ASSERT_TRUE(status);
  EXPECT_NE(text_of(*status).find("Name:"), std::string::npos);
}

TEST_F(FileOps, WriteFileCreatesParentsAndReplacesContent) {
  ASSERT_TRUE(write_file(dir / "new/sub/a.txt", bytes("hello")));
  EXPECT_EQ(read_text(dir / "new/sub/a.txt"), "hello");
  // Writing nothing over "hello" must leave an empty file, which shows that old content is cut off
  // and not just overwritten from the start.
  ASSERT_TRUE(write_file(dir / "new/sub/a.txt", bytes("")));
  EXPECT_EQ(read_text(dir / "new/sub/a.txt"), "");
  // Writing through a link rewrites its target.
  ASSERT_EQ(::symlink("new/sub/a.txt", (dir / "link").c_str()), 0);
  ASSERT_TRUE(write_file(dir / "link", bytes("via link")));
  EXPECT_EQ(read_text(dir / "new/sub/a.txt"), "via link");
}

TEST_F(FileOps, WriteFileFailures) {
  write_text(dir / "file", "keep");
  test::make_dirs(dir / "folder");
  // The parent of x.txt is a regular file, so the call already fails while making the folders, and
  // that file keeps its content.
  EXPECT_EQ(write_file(dir / "file/x.txt", bytes("x")).error().text, "File exists (os error 17)");
  EXPECT_EQ(read_text(dir / "file"), "keep");
  EXPECT_EQ(write_file(dir / "folder", bytes("x")).error().text, "Is a directory (os error 21)");
  // A NUL in the last component alone: the parents are made, the file is not.
  EXPECT_EQ(write_file(dir / std::string("p/q/a\0b", 7), bytes("x")).error().text,
            "file name contained an unexpected NUL byte");
  EXPECT_TRUE(exists(dir / "p/q"));
}

TEST_F(FileOps, CreateDirectory) {
  ASSERT_TRUE(create_directory(dir / "a/b/c"));
  EXPECT_TRUE(exists(dir / "a/b/c"));
  EXPECT_TRUE(create_directory(dir / "a/b/c"));  // existing folder: nothing changes
  // An empty path and the root leave nothing to create and count as success.
  EXPECT_TRUE(create_directory(""));
  EXPECT_TRUE(create_directory("/"));
  write_text(dir / "f", "");
  // A file in the place of the last component gives error 17, while a file further up the path
  // gives error 20.
  EXPECT_EQ(create_directory(dir / "f").error().text, "File exists (os error 17)");
  EXPECT_EQ(create_directory(dir / "f/g/h").error().text, "Not a directory (os error 20)");
  // Through a link to a folder.
  ASSERT_EQ(::symlink("a", (dir / "to-a").c_str()), 0);
  EXPECT_TRUE(create_directory(dir / "to-a/x/y"));
  EXPECT_TRUE(exists(dir / "a/x/y"));
}

TEST_F(FileOps, DeletePath) {
  test::make_dirs(dir / "tree/sub/deeper");
  test::make_dirs(dir / "outside");
  write_text(dir / "outside/keep", "k");
  write_text(dir / "tree/sub/deeper/f", "");
  write_text(dir / "tree/top", "");
  ASSERT_EQ(::symlink("../outside", (dir / "tree/sub/to-outside").c_str()), 0);
  ASSERT_EQ(::symlink("../outside/keep", (dir / "tree/file-link").c_str()), 0);
  ASSERT_TRUE(delete_path(dir / "tree"));
  EXPECT_FALSE(exists(dir / "tree"));
  EXPECT_EQ(read_text(dir / "outside/keep"), "k") << "links inside a tree are never followed";

  ASSERT_EQ(::symlink("outside", (dir / "folder-link").c_str()), 0);
  ASSERT_TRUE(delete_path(dir / "folder-link"));
  EXPECT_FALSE(exists(dir / "folder-link"));
  EXPECT_TRUE(exists(dir / "outside/keep")) << "a link to a folder loses only the link";

  // The target does not exist, so a delete that followed the link would report a missing file. The
  // link itself has to be examined.
  ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
  EXPECT_TRUE(delete_path(dir / "dangling"));
  EXPECT_TRUE(delete_path(dir / "outside/keep"));
  EXPECT_EQ(delete_path(dir / "none").error().text, "No such file or directory (os error 2)");
  EXPECT_EQ(delete_path(std::string("x\0", 2)).error().text, "file name contained an unexpected NUL byte");
}

// However the path to a link ends, only the link goes: the folder it points
// to stays whole.
TEST_F(FileOps, DeletingALinkNeverReachesIntoItsTarget) {
  for (const char* spelling : {"shortcut", "shortcut/", "shortcut/.", "shortcut//", "shortcut/./", "shortcut/.//."}) {
    test::make_dirs(dir / "precious/inner");
    write_text(dir / "precious/keep", "k");
    write_text(dir / "precious/inner/keep", "k");
    // The link is made anew for every spelling. The unlink at the end of the round removes one
    // that a failed delete left behind, as otherwise this call would fail in the next round.
    ASSERT_EQ(::symlink("precious", (dir / "shortcut").c_str()), 0);
    const auto deleted = delete_path(dir / spelling);
    EXPECT_TRUE(deleted) << spelling << ": " << (deleted ? "" : deleted.error().text);
    EXPECT_FALSE(exists(dir / "shortcut")) << spelling;
    EXPECT_EQ(read_text(dir / "precious/keep"), "k") << spelling;
    EXPECT_EQ(read_text(dir / "precious/inner/keep"), "k") << spelling;
    ::unlink((dir / "shortcut").c_str());
  }
  // A folder named with a trailing "/" or "/." goes whole.
  for (const char* spelling : {"folder/", "folder/."}) {
    test::make_dirs(dir / "folder/sub");
    EXPECT_TRUE(delete_path(dir / spelling)) << spelling;
    EXPECT_FALSE(exists(dir / "folder")) << spelling;
  }
}

// A tree deeper than the open-file limit, as rm -rf removes it.
TEST_F(FileOps, DeletesATreeDeeperThanTheOpenFileLimit) {
  // Each level is made relative to the open folder above it, and that folder is closed before
  // going deeper, so building the tree holds two descriptors at most however deep it gets.
  int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int depth = 0; depth < 1500; ++depth) {
    ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
    // If openat fails it returns -1, close(-1) fails as well, and the assertion catches both
    // errors.
    ASSERT_EQ(::close(::openat(fd, "f", O_CREAT | O_WRONLY, 0644)), 0);
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
    ASSERT_GE(fd, 0);
  }
  ::close(fd);
  const auto result = test::run_in_child(
      [] {
        // With 1500 levels and 1024 descriptors, a delete that kept one folder open per level
        // would run out before it reached the bottom.
        const rlimit limit{1024, 1024};
        return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
      },
      [&] {
        const auto deleted = delete_path(dir / "d");
        return deleted ? std::string("deleted") : deleted.error().text;
      });
  EXPECT_EQ(result, "deleted");
  EXPECT_FALSE(exists(dir / "d"));
}

// Special files are refused at once: opening or reading one could block the
// window forever or never end.
TEST_F(FileOps, SpecialFilesAreRefusedWithoutBlocking) {
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  // Opening a FIFO normally waits for the other end, so an implementation that opened it in the
  // plain way would hang here instead of failing.
  EXPECT_EQ(read_file(dir / "fifo").error().text, "not a regular file");
  EXPECT_EQ(write_file(dir / "fifo", bytes("x")).error().text, "not a regular file");
  EXPECT_EQ(read_file("/dev/zero").error().text, "not a regular file");
  EXPECT_EQ(write_file("/dev/null", bytes("x")).error().text, "not a regular file");
  // A FIFO with a reader waiting: still refused, and nothing is written into it.
  const int reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(write_file(dir / "fifo", bytes("x")).error().text, "not a regular file");
  char byte;
  // Zero means end of file: the pipe is empty and nobody holds it open for writing. A byte that
  // had slipped in would make this 1.
  EXPECT_EQ(::read(reader, &byte, 1), 0);
  ::close(reader);
  // A regular file that reports size 0 still reads whole.
  const auto status = read_file("/proc/self/status");
  ASSERT_TRUE(status);
  EXPECT_NE(status->bytes.find("Name:"), std::string::npos);
}

TEST_F(FileOps, DeleteStopsAtTheFirstFailureAsAnUnprivilegedUser) {
  test::make_dirs(dir / "tree/locked");
  write_text(dir / "tree/locked/f", "");
  ::chmod((dir / "tree").c_str(), 0777);
  ::chmod((dir / "tree/locked").c_str(), 0555);  // its entries cannot be removed
  // Runs without privileges because root ignores permission bits. The outer folder is open to
  // everyone, which leaves the locked one as the obstacle.
  const std::string error = test::run_unprivileged([&] { return delete_path(dir / "tree").error().text; });
  EXPECT_EQ(error, "Permission denied (os error 13)");
  EXPECT_TRUE(exists(dir / "tree/locked/f"));
}

TEST_F(FileOps, RenamePath) {
  write_text(dir / "a", "A");
  write_text(dir / "b", "B");
  // An existing file at the new name is replaced without an error.
  ASSERT_TRUE(rename_path(dir / "a", dir / "b"));
  EXPECT_EQ(read_text(dir / "b"), "A");
  test::make_dirs(dir / "full/x");
  test::make_dirs(dir / "d");
  EXPECT_EQ(rename_path(dir / "d", dir / "full").error().text, "Directory not empty (os error 39)");
  // Unlike write_file, a rename does not make missing parent folders, as the next check confirms.
  EXPECT_EQ(rename_path(dir / "b", dir / "missing/b").error().text, "No such file or directory (os error 2)");
  EXPECT_FALSE(exists(dir / "missing"));
  ASSERT_EQ(::symlink("b", (dir / "link").c_str()), 0);
  ASSERT_TRUE(rename_path(dir / "link", dir / "moved-link"));
  EXPECT_TRUE(exists(dir / "b")) << "the link moves, not its target";
}

}  // namespace
}  // namespace zorva::files
