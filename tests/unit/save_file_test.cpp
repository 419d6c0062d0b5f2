// Whole-file saves when the world fails: a full disk, a write that stops
// half-way, a folder the process may not write, hard links and links. Both
// writers are tried: the program's own write_file (by name, links followed)
// and the file-system service's (from the chosen folder's descriptor).

#include "files/save_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "files/file_ops.h"
#include "files/io.h"
#include "files/temporary_records.h"
#include "services/fs_operations.h"
#include "support/as_user.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"
#include "save_writers.h"

namespace zorva::files {
namespace {

using test::kWriters;
using test::names_in;
using test::own_write;
using test::read_text;
using test::service_write;
using test::write_text;

struct stat stat_of(const std::string& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info;
}

// A 1 MiB disk holding a 600 KB document: a save of 1.2 MB cannot fit, by
// renaming or in place, and must leave the document as it was; a smaller
// one fits only in place (there is no room for two copies) and must succeed.
TEST(SaveFile, AFullDiskLeavesTheOldContentAndNothingElse) {
  const std::string old_text(600'000, 'o');
  for (const auto& [writer_name, write] : kWriters) {
    SCOPED_TRACE(writer_name);
    test::SmallDisk disk(1 << 20);
    write_text(disk / "doc.txt", old_text);

    const std::string error = write(disk.path(), "doc.txt", std::string(1'200'000, 'n'));
    EXPECT_NE(error.find("No space left on device (os error 28)"), std::string::npos) << error;
    EXPECT_EQ(read_text(disk / "doc.txt"), old_text);
    EXPECT_EQ(names_in(disk.path()), std::set<std::string>{"doc.txt"});

    // Neighbours: a new file that does not fit never appears, not even as a stump.
    EXPECT_NE(write(disk.path(), "new.txt", std::string(600'000, 'x')), "");
    EXPECT_EQ(names_in(disk.path()), std::set<std::string>{"doc.txt"});

    // A save that fits only in place still saves, whole.
    const std::string smaller(500'000, 's');
    EXPECT_EQ(write(disk.path(), "doc.txt", smaller), "");
    EXPECT_EQ(read_text(disk / "doc.txt"), smaller);
    EXPECT_EQ(names_in(disk.path()), std::set<std::string>{"doc.txt"});
  }
}

// A system whose writes stop with an I/O error after `allowed` bytes.
class FailingWrites : public Io {
 public:
  explicit FailingWrites(std::size_t allowed) : allowed_(allowed) {}
  ssize_t write(int fd, const void* buffer, std::size_t size) override {
    if (size > allowed_) {
      if (allowed_ == 0) {
        errno = EIO;
        return -1;
      }
      size = allowed_;
    }
    allowed_ -= size;
    return Io::write(fd, buffer, size);
  }

 private:
  std::size_t allowed_;
};

TEST(SaveFile, AWriteThatFailsHalfWayLeavesTheOldFileAndNoTemporary) {
  for (const auto& [writer_name, write] : kWriters) {
    {
      SCOPED_TRACE(writer_name);
      test::TempDir dir;
      write_text(dir / "doc.txt", "old content");
      {
        FailingWrites failing(4);
        ScopedIo scoped(failing);
        EXPECT_NE(write(dir.path(), "doc.txt", "new content, longer"), "");
      }
      EXPECT_EQ(read_text(dir / "doc.txt"), "old content");
      EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"doc.txt"});
      {
        FailingWrites failing(4);
        ScopedIo scoped(failing);
        EXPECT_NE(write(dir.path(), "fresh.txt", "never whole"), "");
      }
      EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"doc.txt"});
      // The same saves with a working disk.
      FailingWrites working(1 << 20);
      ScopedIo scoped(working);
      EXPECT_EQ(write(dir.path(), "doc.txt", "new content"), "");
      EXPECT_EQ(write(dir.path(), "fresh.txt", "whole"), "");
      EXPECT_EQ(read_text(dir / "doc.txt"), "new content");
      EXPECT_EQ(read_text(dir / "fresh.txt"), "whole");
      EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"doc.txt", "fresh.txt"}));
    }
  }
}

// One system call of a save fails with the given errno, once; everything
// else goes to the system.
class FailingCall : public Io {
 public:
  enum class Call { fdatasync, renameat, renameat2, linkat, fallocate, ftruncate };
  FailingCall(Call call, int error) : call_(call), error_(error) {}
  int fdatasync(int fd) override { return fails(Call::fdatasync) ? -1 : Io::fdatasync(fd); }
  int renameat(int a, const char* f, int b, const char* t) override {
    return fails(Call::renameat) ? -1 : Io::renameat(a, f, b, t);
  }
  int renameat2(int a, const char* f, int b, const char* t, unsigned flags) override {
    return fails(Call::renameat2) ? -1 : Io::renameat2(a, f, b, t, flags);
  }
  int linkat(int a, const char* f, int b, const char* t, int flags) override {
    return fails(Call::linkat) ? -1 : Io::linkat(a, f, b, t, flags);
  }
  int fallocate(int fd, int mode, off_t offset, off_t length) override {
    return fails(Call::fallocate) ? -1 : Io::fallocate(fd, mode, offset, length);
  }
  int ftruncate(int fd, off_t length) override { return fails(Call::ftruncate) ? -1 : Io::ftruncate(fd, length); }

 private:
  bool fails(Call call) {
    if (call != call_ || done_) return false;
    done_ = true;
    errno = error_;
    return true;
  }
  Call call_;
  int error_;
  bool done_ = false;
};

// A flush, a rename, a reservation or a truncation that fails leaves the old
// file (or no new one) and nothing beside it, and says so: over a file, a new
// file, and a file with another hard link (saved in place).
TEST(SaveFile, AnyStepThatFailsLeavesTheOldFileAndNoTemporary) {
  using enum FailingCall::Call;
  const struct {
    FailingCall::Call call;
    int error;
    const char* target;  // "doc.txt" (a file), "linked.txt" (two links) or "fresh.txt" (new)
  } cases[] = {
      {fdatasync, EIO, "doc.txt"},    {renameat, EIO, "doc.txt"},        {fdatasync, EIO, "fresh.txt"},
      {renameat2, EIO, "fresh.txt"},  {fallocate, ENOSPC, "linked.txt"}, {fdatasync, EIO, "linked.txt"},
      {ftruncate, EIO, "linked.txt"},
  };
  for (const auto& [writer_name, write] : kWriters) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(writer_name) + ", " + c.target + ", call " + std::to_string(static_cast<int>(c.call)));
      test::TempDir dir;
      write_text(dir / "doc.txt", "old content");
      write_text(dir / "linked.txt", "old linked");
      ASSERT_EQ(::link((dir / "linked.txt").c_str(), (dir / "other-link.txt").c_str()), 0);
      const std::set<std::string> before = names_in(dir.path());
      {
        FailingCall failing(c.call, c.error);
        ScopedIo scoped(failing);
        EXPECT_NE(write(dir.path(), c.target, "new content, longer than the old"), "") << "reported as saved";
      }
      EXPECT_EQ(names_in(dir.path()), before) << "something was left or made";
      EXPECT_EQ(read_text(dir / "doc.txt"), "old content");
      // In place, the old bytes are kept when the failure comes before the
      // first write; a later one can only be reported.
      if (c.call == fallocate) {
        EXPECT_EQ(read_text(dir / "linked.txt"), "old linked");
      }
    }
  }
}

TEST(SaveFile, KeepsWhatTheUserReliesOn) {
  for (const auto& [writer_name, write] : kWriters) {
    SCOPED_TRACE(writer_name);
    test::TempDir dir;
    // The mode, and the owner and group (the tests run as root, as CI does).
    write_text(dir / "script.sh", "old");
    ::chmod((dir / "script.sh").c_str(), 0751);
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(::chown((dir / "script.sh").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    EXPECT_EQ(write(dir.path(), "script.sh", "new"), "");
    const struct stat script = stat_of(dir / "script.sh");
    EXPECT_EQ(script.st_mode & 07777, 0751u);
    EXPECT_EQ(script.st_uid, nobody->pw_uid);
    EXPECT_EQ(script.st_gid, nobody->pw_gid);

    // Another hard link sees the new content: the file is written in place.
    write_text(dir / "linked.txt", "old");
    ASSERT_EQ(::link((dir / "linked.txt").c_str(), (dir / "other-name.txt").c_str()), 0);
    const ino_t inode = stat_of(dir / "linked.txt").st_ino;
    EXPECT_EQ(write(dir.path(), "linked.txt", "new and longer"), "");
    EXPECT_EQ(read_text(dir / "other-name.txt"), "new and longer");
    EXPECT_EQ(stat_of(dir / "linked.txt").st_ino, inode);
    EXPECT_EQ(write(dir.path(), "linked.txt", "short"), "");
    EXPECT_EQ(read_text(dir / "other-name.txt"), "short");

    // A name as long as a name may be still saves (its temporary name fits).
    const std::string longest(255, 'L');
    write_text(dir / longest, "old");
    EXPECT_EQ(write(dir.path(), longest, "new"), "");
    EXPECT_EQ(read_text(dir / longest), "new");
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"script.sh", "linked.txt", "other-name.txt", longest}));
  }
}

TEST(SaveFile, ALinkIsWrittenThroughByTheOwnCommandAndRefusedByTheService) {
  test::TempDir dir;
  write_text(dir / "target.txt", "old");
  ASSERT_EQ(::symlink("target.txt", (dir / "link.txt").c_str()), 0);
  EXPECT_NE(service_write(dir.path(), "link.txt", "new").find("(os error 40)"), std::string::npos);
  EXPECT_EQ(read_text(dir / "target.txt"), "old");
  EXPECT_EQ(own_write(dir.path(), "link.txt", "new"), "");
  EXPECT_EQ(read_text(dir / "target.txt"), "new");
  EXPECT_TRUE(S_ISLNK(stat_of(dir / "link.txt").st_mode));
}

// What stands at the name instead of a plain file: each writer answers as an
// open for writing always did, and nothing else in the folder changes.
TEST(SaveFile, HostileNeighboursAnswerAsAnOpenForWritingDid) {
  struct Case {
    std::string name, own, service;
  };
  const std::string not_regular = "not a regular file", is_dir = "Is a directory (os error 21)",
                    loop = "Too many levels of symbolic links (os error 40)";
  const Case cases[] = {
      {"dangling", "", loop},  // the own command makes the link's target
      {"linkdir", is_dir, loop}, {"fifo", not_regular, not_regular},
      {"dir", is_dir, is_dir},   {"bad\xff\xfe.txt", "", ""},
  };
  for (const Case& c : cases) {
    for (const bool own : {true, false}) {
      SCOPED_TRACE(c.name + (own ? " (own)" : " (service)"));
      test::TempDir dir;
      test::make_dirs(dir / "dir");
      ASSERT_EQ(::symlink("target.txt", (dir / "dangling").c_str()), 0);
      ASSERT_EQ(::symlink("dir", (dir / "linkdir").c_str()), 0);
      ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
      const std::string got = own ? own_write(dir.path(), c.name, "hi") : service_write(dir.path(), c.name, "hi");
      const std::string& expected = own ? c.own : c.service;
      if (expected.empty()) {
        EXPECT_EQ(got, "");
      } else {
        EXPECT_NE(got.find(expected), std::string::npos) << got;
      }
      std::set<std::string> names{"dir", "dangling", "linkdir", "fifo"};
      if (got.empty()) names.insert(c.name == "dangling" ? "target.txt" : c.name);
      EXPECT_EQ(names_in(dir.path()), names) << "no temporary or stray file";
      if (got.empty()) {
        EXPECT_EQ(read_text(dir / (c.name == "dangling" ? "target.txt" : c.name)), "hi");
      }
    }
  }
}

// A folder the process may not write, holding a file it may: the save
// cannot put a file beside it, so it writes in place.
TEST(SaveFile, AFolderThatTakesNoNewFileIsWrittenInPlace) {
  test::TempDir dir;
  write_text(dir / "doc.txt", "old");
  ::chmod((dir / "doc.txt").c_str(), 0666);
  ::chmod(dir.path().c_str(), 0755);
  const std::string got = test::run_unprivileged([&] {
    std::string out = own_write(dir.path(), "doc.txt", "new by nobody") + "|";
    out += service_write(dir.path(), "doc.txt", "new by the service") + "|";
    return out + own_write(dir.path(), "made.txt", "x");
  });
  EXPECT_EQ(got, "||Permission denied (os error 13)");
  EXPECT_EQ(read_text(dir / "doc.txt"), "new by the service");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"doc.txt"});
}

// Where an attribute of the old file cannot be set on the new one (a label
// the process may read but not write), a replace would lose it: the file is
// written in place, and keeps it.
TEST(SaveFile, AnAttributeThatCannotBeCarriedOverMeansInPlace) {
  class RefusedAttributes : public Io {
   public:
    int fsetxattr(int, const char*, const void*, std::size_t, int) override {
      errno = EPERM;
      return -1;
    }
  };
  for (const auto& [writer_name, write] : kWriters) {
    SCOPED_TRACE(writer_name);
    test::TempDir dir;
    write_text(dir / "doc.txt", "old");
    ASSERT_EQ(::setxattr((dir / "doc.txt").c_str(), "user.label", "kept", 4, 0), 0);
    const ino_t inode = stat_of(dir / "doc.txt").st_ino;
    {
      RefusedAttributes refused;
      ScopedIo scoped(refused);
      EXPECT_EQ(write(dir.path(), "doc.txt", "new"), "");
    }
    EXPECT_EQ(read_text(dir / "doc.txt"), "new");
    EXPECT_EQ(stat_of(dir / "doc.txt").st_ino, inode);
    char value[8] = {};
    EXPECT_EQ(::getxattr((dir / "doc.txt").c_str(), "user.label", value, sizeof value), 4);
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"doc.txt"});
    // With the attribute carried over, the same save replaces the file.
    EXPECT_EQ(write(dir.path(), "doc.txt", "newer"), "");
    EXPECT_NE(stat_of(dir / "doc.txt").st_ino, inode);
    EXPECT_EQ(::getxattr((dir / "doc.txt").c_str(), "user.label", value, sizeof value), 4);
  }
}

// Until the rename nobody but the saver may open the temporary file: a
// neighbour who opened it then would keep reading what the new content is,
// whatever the file allows. Here the folder's default ACL would give another
// user read access, and the group is one the file does not let read.
TEST(SaveFile, NobodyElseMayOpenTheTemporaryFileWhileItIsWritten) {
  class CheckingWrites : public Io {
   public:
    ssize_t write(int fd, const void* buffer, std::size_t size) override {
      struct stat info {};
      if (Io::fstat(fd, &info) == 0) modes.push_back(info.st_mode & 07777);
      return Io::write(fd, buffer, size);
    }
    std::vector<mode_t> modes;
  };
  test::TempDir dir;
  ASSERT_EQ(test::run_program({"setfacl", "-d", "-m", "u:61002:r", "--", dir.path()}).status, 0);
  write_text(dir / "salary.txt", "old");
  ASSERT_EQ(test::run_program({"setfacl", "-b", "--", dir / "salary.txt"}).status, 0);  // none of its own
  ASSERT_EQ(::chmod((dir / "salary.txt").c_str(), 0640), 0);
  for (const auto& [writer_name, write] : kWriters) {
    SCOPED_TRACE(writer_name);
    CheckingWrites checking;
    {
      ScopedIo scoped(checking);
      EXPECT_EQ(write(dir.path(), "salary.txt", "new"), "");
    }
    ASSERT_FALSE(checking.modes.empty());
    for (const mode_t mode : checking.modes) EXPECT_EQ(mode & 077, 0u) << std::oct << mode;
    EXPECT_EQ(stat_of(dir / "salary.txt").st_mode & 07777, 0640u);
    EXPECT_EQ(test::run_program({"getfacl", "-p", "--omit-header", "--numeric", "--", dir / "salary.txt"}).output,
              "user::rw-\ngroup::r--\nother::---\n\n")
        << "no ACL the file did not have";
  }
}

// A folder that lets files be made but none removed or renamed over
// (append-only): a temporary file there could never go, so the file is
// written in place and nothing is left beside it.
TEST(SaveFile, AnAppendOnlyFolderIsWrittenInPlaceAndKeepsNothingElse) {
  for (const auto& [writer_name, write] : kWriters) {
    SCOPED_TRACE(writer_name);
    test::TempDir dir;
    write_text(dir / "doc.txt", "old");
    const ino_t inode = stat_of(dir / "doc.txt").st_ino;
    ASSERT_EQ(test::run_program({"chattr", "+a", dir.path()}).status, 0);
    EXPECT_EQ(write(dir.path(), "doc.txt", "new content"), "");
    // A new name too: made under that name, since no hidden one could go again.
    EXPECT_EQ(write(dir.path(), "new.txt", "a new file"), "");
    const auto names = names_in(dir.path());
    EXPECT_EQ(test::run_program({"chattr", "-a", dir.path()}).status, 0);
    EXPECT_EQ(names, (std::set<std::string>{"doc.txt", "new.txt"}));
    EXPECT_EQ(read_text(dir / "new.txt"), "a new file");
    EXPECT_EQ(read_text(dir / "doc.txt"), "new content");
    EXPECT_EQ(stat_of(dir / "doc.txt").st_ino, inode);
  }
}

// A save in place that the disk cannot take fails before the file changes,
// and gives back what it reserved: the disk is no fuller than before.
TEST(SaveFile, AFailedSaveInPlaceLeavesTheDiskAsFullAsItWas) {
  test::SmallDisk disk(1 << 20);
  write_text(disk / "doc.txt", std::string(100'000, 'o'));
  ASSERT_EQ(::link((disk / "doc.txt").c_str(), (disk / "other-name.txt").c_str()), 0);  // so: in place
  struct statvfs before {
  }, after{};
  ASSERT_EQ(::statvfs(disk.path().c_str(), &before), 0);
  for (const auto& [writer_name, write] : kWriters) {
    SCOPED_TRACE(writer_name);
    EXPECT_NE(write(disk.path(), "doc.txt", std::string(3'000'000, 'n')).find("(os error 28)"), std::string::npos);
    EXPECT_EQ(read_text(disk / "doc.txt"), std::string(100'000, 'o'));
    ASSERT_EQ(::statvfs(disk.path().c_str(), &after), 0);
    EXPECT_EQ(after.f_bfree, before.f_bfree);
  }
}

TEST(SaveFile, TemporaryNamesFitWhateverTheName) {
  for (const std::size_t length : {1u, 100u, 242u, 243u, 255u}) {
    const std::string name = temporary_name(std::string(length, 'n'), "0123456789abcdef01234567");
    EXPECT_LE(name.size(), 255u) << length;
    EXPECT_TRUE(name.starts_with(".n")) << length;
  }
}

TEST(SaveFile, CreateOptionsKeepTheirAnswers) {
  test::TempDir dir;
  write_text(dir / "there.txt", "kept");
  const auto write = [&](const std::string& name, services::WriteOptions options) {
    auto wrote = services::fs_write_file({{dir.path(), name}, "shown/" + name}, "new", options);
    return wrote ? std::string() : wrote.error().text;
  };
  EXPECT_EQ(write("there.txt", {.create_new = true}),
            "failed to open file at path: shown/there.txt with error: File exists (os error 17)");
  EXPECT_EQ(write("missing.txt", {.create = false}),
            "failed to open file at path: shown/missing.txt with error: No such file or directory (os error 2)");
  EXPECT_EQ(write("made.txt", {.create_new = true, .mode = 0600}), "");
  EXPECT_EQ(stat_of(dir / "made.txt").st_mode & 0777, 0600u);
  EXPECT_EQ(read_text(dir / "there.txt"), "kept");
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"there.txt", "made.txt"}));
}

}  // namespace
}  // namespace zorva::files
