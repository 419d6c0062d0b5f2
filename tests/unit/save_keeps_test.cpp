// What a whole-file save keeps of the file it saves over, when the saver is
// an ordinary user: who owns it and its group, its mode, its ACL, its
// extended attributes and its other hard links, and a file the user may not
// write stays as it was. Both writers are tried (the program's own
// write_file and the file-system service's), on ext4 and on tmpfs, each save
// run in a child as an unprivileged user and each file looked at afterwards
// as root.

#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files/file_ops.h"
#include "services/fs_operations.h"
#include "support/as_user.h"
#include "support/loop_disk.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"
#include "save_writers.h"

namespace zorva::files {
namespace {

using test::kWriters;
using test::names_in;
using test::read_text;
using test::write_text;

// Numeric ids with no account: the user U who saves, another user V, and a
// group W that U belongs to besides its own.
constexpr uid_t kRoot = 0;
constexpr uid_t kUser = 61001;
constexpr uid_t kOther = 61002;
constexpr gid_t kUsersGroup = 61003;

struct stat stat_of(const std::string& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info;
}

std::string octal(unsigned mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", mode);
  return text;
}

// Everything about the file that a save must leave as it found it, as one
// line that a failure shows whole: owner, group, mode, ACL (as getfacl
// prints it, the mode's own entries included) and user xattrs.
std::string what_it_is(const std::string& path) {
  const struct stat info = stat_of(path);
  std::string text = "owner " + std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid) + ", mode " +
                     octal(info.st_mode & 07777) + ", acl";
  // -p: the path as given, with no notice on stderr about a leading '/'.
  const test::ProgramRun acl = test::run_program({"getfacl", "-p", "--omit-header", "--numeric", "--", path});
  if (acl.status != 0) return text + " unreadable: " + acl.output;
  std::istringstream entries(acl.output);
  for (std::string entry; std::getline(entries, entry);) {
    if (!entry.empty()) text += " " + entry;
  }
  std::string names(4096, '\0');
  const ssize_t length = ::llistxattr(path.c_str(), names.data(), names.size());
  names.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const std::string name = names.c_str() + at;
    if (!name.starts_with("user.")) continue;
    std::string value(4096, '\0');
    const ssize_t size = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
    value.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    text += ", " + name + "=" + value;
  }
  return text;
}

// What the file has besides its owner and mode.
enum class Extra { none, second_link, acl, xattr };

struct Case {
  const char* name;
  uid_t owner;
  gid_t group;
  mode_t mode;
  Extra extra;
  const char* refused;  // part of the error text, or nullptr where the save succeeds
  bool same_inode;      // the save must write the file itself, not a new one
};

constexpr const char* kDenied = "Permission denied (os error 13)";
constexpr const char* kSecondName = "other-name.txt";
constexpr const char* kXattr = "user.zorva.test";

const Case kCases[] = {
    // The folder is the user's, so a rename over the file would go through:
    // the save must not take that way round a file the user may not write.
    {"root's read-only file", kRoot, kRoot, 0444, Extra::none, kDenied, true},
    // A copy could only be the user's: the file itself is written.
    {"another user's file that all may write", kOther, kOther, 0666, Extra::none, nullptr, true},
    {"own file in a group the user is not in", kUser, kOther, 0640, Extra::none, nullptr, false},
    {"own file in a group the user is in", kUser, kUsersGroup, 0640, Extra::none, nullptr, false},
    {"own file with a second hard link", kUser, kUser, 0644, Extra::second_link, nullptr, true},
    // With an ACL the mode's group bits are its mask (rw- here, the group's
    // own entry r--): a copy with the mode and no ACL gives the group rw-.
    {"own file with an ACL for another user", kUser, kUser, 0640, Extra::acl, nullptr, false},
    {"own file with a user xattr", kUser, kUser, 0644, Extra::xattr, nullptr, false},
    {"own private file", kUser, kUser, 0600, Extra::none, nullptr, false},
    // A write by a user without CAP_FSETID clears the set-id bits: the mode
    // must be set after the content.
    {"own set-user-id program", kUser, kUser, 04755, Extra::none, nullptr, false},
    {"own set-group-id file in a group the user is in", kUser, kUsersGroup, 02775, Extra::none, nullptr, false},
};

// Makes `file` as the case says, as root; "" when done, else why not.
std::string prepare(const Case& c, const std::string& file) {
  write_text(file, "old content");
  if (::chown(file.c_str(), c.owner, c.group) != 0 || ::chmod(file.c_str(), c.mode) != 0) return std::strerror(errno);
  switch (c.extra) {
    case Extra::none: return "";
    case Extra::second_link: {
      const std::string other = file.substr(0, file.rfind('/') + 1) + kSecondName;
      return ::link(file.c_str(), other.c_str()) == 0 ? "" : std::strerror(errno);
    }
    case Extra::acl: {
      const test::ProgramRun set =
          test::run_program({"setfacl", "-m", "u:" + std::to_string(kOther) + ":rw", "--", file});
      return set.status == 0 ? "" : "setfacl: " + set.output;
    }
    case Extra::xattr: {
      const std::string value = "kept value";
      return ::lsetxattr(file.c_str(), kXattr, value.data(), value.size(), 0) == 0 ? "" : std::strerror(errno);
    }
  }
  return "unknown case";
}

// Every case with every writer, each in a folder of its own on the mounted
// file system at `root`, the folder the user's (0755) so that the user may
// make files beside the one saved.
void save_every_case(const std::string& root, bool tmpfs) {
  int folders = 0;
  for (const auto& [writer_name, write] : kWriters) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(tmpfs ? "tmpfs" : "ext4") + ", " + writer_name + ", " + c.name);
      const std::string folder = root + "/folder-" + std::to_string(++folders);
      test::make_dirs(folder);
      ASSERT_EQ(::chown(folder.c_str(), kUser, kUser), 0);
      ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
      const std::string file = folder + "/doc.txt";

      if (const std::string problem = prepare(c, file); !problem.empty()) {
        // tmpfs takes ACLs only with CONFIG_TMPFS_POSIX_ACL and user xattrs
        // only since Linux 6.6 (6.18 here takes both): where it refuses, the
        // case cannot be made on tmpfs and is left out there.
        if (tmpfs && problem.find("Operation not supported") != std::string::npos) continue;
        ADD_FAILURE() << "cannot prepare the file: " << problem;
        continue;
      }
      const std::set<std::string> names_before = names_in(folder);
      const std::string before = what_it_is(file);
      const ino_t inode = stat_of(file).st_ino;

      const std::string error = test::run_as(kUser, kUser, {kUser, kUsersGroup},
                                             [&, &write = write] { return write(folder, "doc.txt", "new content"); });

      if (c.refused) {
        EXPECT_NE(error.find(c.refused), std::string::npos) << "answered: \"" << error << "\"";
        EXPECT_EQ(read_text(file), "old content");
      } else {
        EXPECT_EQ(error, "");
        EXPECT_EQ(read_text(file), "new content");
      }
      EXPECT_EQ(what_it_is(file), before);
      if (c.same_inode) {
        EXPECT_EQ(stat_of(file).st_ino, inode) << "the file was replaced";
      }
      if (c.extra == Extra::second_link) {
        EXPECT_EQ(read_text(folder + "/" + kSecondName), read_text(file));
      }
      EXPECT_EQ(names_in(folder), names_before) << "a name appeared or went";
    }
  }
}

TEST(SaveKeeps, WhatTheFileWasOnExt4) {
  test::LoopDisk disk(16 << 20);
  save_every_case(disk.path(), false);
}

TEST(SaveKeeps, WhatTheFileWasOnTmpfs) {
  test::SmallDisk disk(16 << 20);
  save_every_case(disk.path(), true);
}

}  // namespace
}  // namespace zorva::files
