// The user's choices kept between runs: the file's text both ways (names that
// are not UTF-8 included), what still counts at the next start (the same
// object at the same path, no link on it) and what is forgotten, the bound,
// and taking a choice back, over two scopes sharing one store as two runs do.
#include "permissions/remembered_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "files/file_ops.h"
#include "files/save_file.h"
#include "files/state_writer.h"
#include "permissions/remembering_scope.h"
#include "support/temp_dir.h"

namespace zorva::permissions {
namespace {

using test::make_dirs, test::write_text;

TEST(RememberedPaths, TheFileReadsBackAsWrittenAndBadTextIsRefused) {
  const std::vector<RememberedPath> paths = {
      {.path = "/home/u/notes and %", .folder = true, .recursive = true, .device = 2049, .inode = 1},
      {.path = "/home/u/caf\xe9.txt", .device = 18446744073709551615u, .inode = 77},  // Latin-1: not UTF-8
  };
  EXPECT_EQ(parse_remembered_paths(remembered_paths_json(paths)), paths);
  EXPECT_EQ(parse_remembered_paths(remembered_paths_json({})), std::vector<RememberedPath>{});

  const std::pair<const char*, const char*> refused[] = {
      {"", "not a list of paths"},
      {R"({"paths":{}})", "not a list of paths"},
      {R"({"paths":[{"url":"file:///a","folder":true,"recursive":false,"device":1}]})",
       "an entry that is not a remembered path"},
      {R"({"paths":[{"url":"/a","folder":true,"recursive":false,"device":1,"inode":2}]})",
       "an entry that is not a remembered path"},
      {R"({"paths":[{"url":"file://relative","folder":true,"recursive":false,"device":1,"inode":2}]})",
       "an entry that is not a remembered path"},
      {R"({"paths":[{"url":"file:///a%00b","folder":true,"recursive":false,"device":1,"inode":2}]})",
       "an entry that is not a remembered path"},
      {R"({"paths":[{"url":"file:///a%zz","folder":true,"recursive":false,"device":1,"inode":2}]})",
       "an entry that is not a remembered path"},
  };
  for (const auto& [text, why] : refused) {
    const auto parsed = parse_remembered_paths(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error().text, why) << text;
  }
}

TEST(RememberedPaths, OnlyTheSameObjectAtTheSamePathWithNoLinkOnItCounts) {
  test::TempDir dir;
  const std::string root = *prepare_path(dir.path());
  const auto replace_folder = [](const std::string& path) {
    // The new folder exists before the old one goes, so it cannot reuse its inode.
    make_dirs(path + ".new");
    ASSERT_EQ(::rename(path.c_str(), (path + ".old").c_str()), 0);
    ASSERT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
  };
  const auto swap_for_link = [](const std::string& path) {
    ASSERT_EQ(::rename(path.c_str(), (path + ".old").c_str()), 0);
    ASSERT_EQ(::symlink((path + ".old").c_str(), path.c_str()), 0);
  };
  struct Case {
    const char* what;
    std::function<void(const std::string& folder)> change;
    bool counts;
  };
  const Case cases[] = {
      {"left alone", [](const std::string&) {}, true},
      {"a file added inside", [](const std::string& folder) { write_text(folder + "/new.txt", "x"); }, true},
      {"replaced by another folder", replace_folder, false},
      {"swapped for a link to itself", swap_for_link, false},
      {"its parent swapped for a link",
       [&](const std::string& folder) { swap_for_link(folder.substr(0, folder.rfind('/'))); }, false},
      {"removed", [](const std::string& folder) { ASSERT_EQ(::rmdir(folder.c_str()), 0); }, false},
      {"replaced by a file",
       [](const std::string& folder) {
         ASSERT_EQ(::rmdir(folder.c_str()), 0);
         write_text(folder, "now a file");
       },
       false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = root + "/case" + std::to_string(n++) + "/project";
    make_dirs(folder);
    const auto entry = identify(folder, true);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->path, folder);
    EXPECT_TRUE(entry->folder && entry->recursive);
    c.change(folder);
    EXPECT_EQ(still_names_the_same(*entry), c.counts);
  }

  // Chosen through a link: what it named is kept, and the link plays no part later.
  make_dirs(root + "/real");
  ASSERT_EQ(::symlink((root + "/real").c_str(), (root + "/alias").c_str()), 0);
  EXPECT_EQ(identify(root + "/alias", false)->path, root + "/real");
  EXPECT_FALSE(identify(root + "/missing", true));
}

// A folder removed and made again, by another user, can take the very inode
// the remembered one had: its birth time or its owner tells it apart. An
// entry kept by an earlier version, without them, counts only for an object
// of this user's.
TEST(RememberedPaths, AnotherObjectThatTookTheInodeDoesNotCount) {
  test::TempDir dir;
  const std::string folder = *prepare_path(dir.path()) + "/project";
  make_dirs(folder);
  const auto identified = identify(folder, true);
  ASSERT_TRUE(identified && identified->born_ns && identified->owner);
  struct Case {
    const char* what;
    std::function<void(RememberedPath&)> kept_as;
    uid_t owner_now;
    bool counts;
  };
  const Case cases[] = {
      {"the same object", [](RememberedPath&) {}, ::geteuid(), true},
      {"born at another time", [](RememberedPath& entry) { *entry.born_ns += 1; }, ::geteuid(), false},
      {"owned now by another user", [](RememberedPath&) {}, 61002, false},
      {"kept by an earlier version, this user's",
       [](RememberedPath& entry) { entry.born_ns.reset(), entry.owner.reset(); }, ::geteuid(), true},
      {"kept by an earlier version, another user's",
       [](RememberedPath& entry) { entry.born_ns.reset(), entry.owner.reset(); }, 61002, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(::chown(folder.c_str(), c.owner_now, static_cast<gid_t>(-1)), 0);
    RememberedPath entry = *identified;
    c.kept_as(entry);
    EXPECT_EQ(still_names_the_same(entry), c.counts);
    EXPECT_EQ(parse_remembered_paths(remembered_paths_json({&entry, 1}))->front(), entry) << "kept as it is";
  }
  ASSERT_EQ(::chown(folder.c_str(), ::geteuid(), static_cast<gid_t>(-1)), 0);
}

TEST(RememberedPaths, TheNewestComeFirstOncePerPathAndTheOldestGoPastTheBound) {
  std::vector<RememberedPath> paths;
  for (std::size_t i = 0; i < kMostRememberedPaths + 5; ++i)
    put_first(paths, {.path = "/p" + std::to_string(i), .folder = true, .device = 1, .inode = i});
  ASSERT_EQ(paths.size(), kMostRememberedPaths);
  EXPECT_EQ(paths.front().path, "/p68");
  EXPECT_EQ(paths.back().path, "/p5");

  // Chosen again: to the front, once. A folder chosen with its tree keeps it
  // when the same folder is chosen again with its entries only; another
  // object at that path does not inherit it.
  put_first(paths, {.path = "/p10", .folder = true, .recursive = true, .device = 1, .inode = 10});
  put_first(paths, {.path = "/p10", .folder = true, .recursive = false, .device = 1, .inode = 10});
  EXPECT_EQ(paths.size(), kMostRememberedPaths);
  EXPECT_EQ(paths.front().path, "/p10");
  EXPECT_TRUE(paths.front().recursive);
  EXPECT_EQ(std::ranges::count(paths, std::string("/p10"), &RememberedPath::path), 1);
  put_first(paths, {.path = "/p10", .folder = true, .recursive = false, .device = 1, .inode = 99});
  EXPECT_FALSE(paths.front().recursive);
}

// Two scopes over one store stand for two runs of the app.
TEST(RememberingScope, ChoicesComeBackAtTheNextRunUntilForgotten) {
  test::TempDir dir;
  const std::string root = *prepare_path(dir.path());
  make_dirs(root + "/notes/deep");
  make_dirs(root + "/other");
  write_text(root + "/notes/deep/a.md", "a");
  write_text(root + "/todo.md", "t");
  const std::string store = root + "/state/chosen-paths.json";
  make_dirs(root + "/state");
  {
    RememberingScope first;
    first.keep_in(store);
    first.allow_folder(root + "/notes", true);
    first.allow_file(root + "/todo.md");
    first.allow_folder(root + "/other", false);
  }
  files::flush_state_files();  // written off the caller's thread
  struct stat info {};
  ASSERT_EQ(::stat(store.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  RememberingScope second;
  EXPECT_FALSE(second.check(root + "/todo.md", shell::LastName::follow)) << "nothing before the store is read";
  second.keep_in(store);
  EXPECT_TRUE(second.check(root + "/notes/deep/a.md", shell::LastName::follow));
  EXPECT_TRUE(second.check(root + "/todo.md", shell::LastName::follow));
  EXPECT_FALSE(second.check(root + "/other/x/y", shell::LastName::follow)) << "entries only, as chosen";
  const auto listed = second.remembered();
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].path, root + "/other");
  EXPECT_TRUE(listed[2].folder && listed[2].recursive);

  // Taken back: refused at once, and in the next run.
  EXPECT_TRUE(second.forget(root + "/notes"));
  EXPECT_FALSE(second.forget(root + "/notes")) << "not kept any more";
  EXPECT_FALSE(second.check(root + "/notes/deep/a.md", shell::LastName::follow));
  EXPECT_TRUE(second.check(root + "/todo.md", shell::LastName::follow));
  files::flush_state_files();
  RememberingScope third;
  third.keep_in(store);
  EXPECT_FALSE(third.check(root + "/notes/deep/a.md", shell::LastName::follow));
  EXPECT_TRUE(third.check(root + "/todo.md", shell::LastName::follow));
  third.forget_all();
  EXPECT_FALSE(third.check(root + "/todo.md", shell::LastName::follow));
  files::flush_state_files();
  RememberingScope fourth;
  fourth.keep_in(store);
  EXPECT_TRUE(fourth.remembered().empty());
}

// The app's own save gives a remembered file a new inode: it stays
// remembered, in this run and the next.
TEST(RememberingScope, AFileTheAppSavesStaysRemembered) {
  test::TempDir dir;
  const std::string root = *prepare_path(dir.path());
  const std::string doc = root + "/doc.md", store = root + "/chosen-paths.json";
  write_text(doc, "old");
  struct stat before {
  }, after{};
  ASSERT_EQ(::stat(doc.c_str(), &before), 0);
  {
    RememberingScope scope;
    scope.keep_in(store);
    scope.allow_file(doc);
    files::listen_for_replacements(
        [&](const files::FileIdentity& old, const files::FileIdentity& now) { scope.followed(old, now); });
    ASSERT_TRUE(files::write_file(doc, {reinterpret_cast<const std::uint8_t*>("new"), 3}));
    files::listen_for_replacements(nullptr);
    EXPECT_TRUE(scope.check(doc, shell::LastName::follow));
  }
  ASSERT_EQ(::stat(doc.c_str(), &after), 0);
  ASSERT_NE(before.st_ino, after.st_ino) << "the save replaced the file";
  files::flush_state_files();
  RememberingScope next;
  next.keep_in(store);
  EXPECT_TRUE(next.check(doc, shell::LastName::follow));
  ASSERT_EQ(next.remembered().size(), 1u);
}

TEST(RememberingScope, WhatNoLongerStandsIsForgottenAndABadStoreAdmitsNothing) {
  test::TempDir dir;
  const std::string root = *prepare_path(dir.path());
  make_dirs(root + "/kept");
  make_dirs(root + "/swapped");
  make_dirs(root + "/elsewhere");
  write_text(root + "/elsewhere/secret", "s");
  const std::string store = root + "/chosen-paths.json";
  {
    RememberingScope first;
    first.keep_in(store);
    first.allow_folder(root + "/kept", true);
    first.allow_folder(root + "/swapped", true);
  }
  files::flush_state_files();
  ASSERT_EQ(::rmdir((root + "/swapped").c_str()), 0);
  ASSERT_EQ(::symlink((root + "/elsewhere").c_str(), (root + "/swapped").c_str()), 0);
  {
    RememberingScope second;
    second.keep_in(store);
    EXPECT_FALSE(second.check(root + "/swapped/secret", shell::LastName::follow)) << "a link is not followed";
    ASSERT_EQ(second.remembered().size(), 1u) << "and is forgotten for good";
    EXPECT_EQ(second.remembered()[0].path, root + "/kept");
  }
  files::flush_state_files();

  // A store that is not what this app writes: nothing admitted, the start goes on,
  // and the next choice replaces it.
  write_text(store, "{\"paths\":[{\"url\":\"file:///\"}]}");
  RememberingScope third;
  third.keep_in(store);
  EXPECT_FALSE(third.check(root + "/kept/x", shell::LastName::follow));
  third.allow_folder(root + "/kept", false);
  files::flush_state_files();
  ASSERT_TRUE(parse_remembered_paths(test::read_text(store)));
  EXPECT_EQ(parse_remembered_paths(test::read_text(store))->size(), 1u);
}

// One act of the user that hands over many paths (a dialog's 1,000 files, a
// drop) admits them all and keeps the newest 64, written once.
TEST(RememberingScope, ManyPathsAtOnceAreAllAdmittedAndTheNewestKept) {
  test::TempDir dir;
  const std::string root = *prepare_path(dir.path());
  std::vector<shell::ScopeEntry> choices;
  for (int i = 0; i < 1000; ++i) {
    write_text(root + "/f" + std::to_string(i), "");
    choices.push_back({root + "/f" + std::to_string(i)});
  }
  RememberingScope scope;
  scope.keep_in(root + "/chosen-paths.json");
  scope.allow_all(choices);
  EXPECT_TRUE(scope.check(root + "/f0", shell::LastName::follow));
  EXPECT_TRUE(scope.check(root + "/f999", shell::LastName::follow));
  const auto kept = scope.remembered();
  ASSERT_EQ(kept.size(), kMostRememberedPaths);
  EXPECT_EQ(kept.front().path, root + "/f999");
  EXPECT_EQ(kept.back().path, root + "/f936");
  files::flush_state_files();
  EXPECT_EQ(parse_remembered_paths(test::read_text(root + "/chosen-paths.json"))->size(), kMostRememberedPaths);
}

// What another program puts where the store goes: a FIFO holds nothing up and
// a link is never written through; both admit nothing, and the next choice
// replaces them with the store.
TEST(RememberingScope, AFifoOrALinkInTheStoresPlaceIsReplacedNeverFollowed) {
  test::TempDir dir;
  const std::string root = *prepare_path(dir.path());
  make_dirs(root + "/kept");
  const std::string store = root + "/chosen-paths.json", elsewhere = root + "/elsewhere.json";
  write_text(elsewhere, "someone else's");
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a link");
    ::unlink(store.c_str());
    ASSERT_EQ(fifo ? ::mkfifo(store.c_str(), 0600) : ::symlink(elsewhere.c_str(), store.c_str()), 0);
    RememberingScope scope;
    scope.keep_in(store);
    EXPECT_TRUE(scope.remembered().empty());
    scope.allow_folder(root + "/kept", true);
    files::flush_state_files();
    struct stat info {};
    ASSERT_EQ(::lstat(store.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode)) << "the store is a file of its own now";
    EXPECT_EQ(test::read_text(elsewhere), "someone else's");
  }
}

}  // namespace
}  // namespace zorva::permissions
