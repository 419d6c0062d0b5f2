// The file-system service over a real scope, as a hostile page would use it:
// links removed and renamed as links, recursive removal bounded by the scope,
// harmless open flags only, file URLs meeting every check a path meets,
// special files refused without blocking, NUL bytes and trailing slashes,
// names that are not UTF-8.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <simdjson.h>
#include <unistd.h>

#include <map>
#include <set>

#include "common/temporary_names.h"
#include "files/rooted_ops.h"
#include "services/fs_path.h"
#include "services/fs_operations.h"
#include "unit/fs_service_fixture.h"

namespace zorva::services::fs_test {
namespace {

// File URLs are read as a URL parser reads them; any other URL, or a file
// URL of another host, is no path.
TEST(PathArguments, FileUrlsParseAsUrlsDo) {
  const std::pair<const char*, const char*> named[] = {
      {"/a/b", "/a/b"},
      {"file:///a/b", "/a/b"},
      {"file://localhost/a/b", "/a/b"},
      {"file://LOCALHOST/a/b", "/a/b"},
      {"FILE://LocalHost/a/b", "/a/b"},
      {"file:/a/b", "/a/b"},  // no "//": no host
      {"file:a/b", "/a/b"},
      {"file://", "/"},
      {"file:////a", "//a"},
      {"file:///a%20b/c%2Fd", "/a b/c/d"},
      {"file:///a?x=1#top", "/a"},
      {"file:\\\\\\a\\b", "/a/b"},  // backslashes count as slashes
      {"file:///a\tb\n", "/ab"},    // tabs and line breaks are dropped
      {"file://%6Cocalhost/a", "/a"},
  };
  for (const auto& [text, path] : named) EXPECT_EQ(path_from_argument(text).value_or("(failed)"), path) << text;
  for (const char* url : {"file://elsewhere/a", "file://localhost.example/a", "https://x.example/a", "file:///a%00b",
                          "file:///a%zz", "data:text/plain,x", "file://LOCALHOST:80/a"})
    EXPECT_EQ(path_from_argument(url).error().text, "URL is not a valid path") << url;
  EXPECT_EQ(path_from_argument("file:/a/%2E%2E/b").error().text, kTraversalRefused);
  EXPECT_EQ(path_from_argument("C:/x").value_or(""), "C:/x");  // one letter: a path, not a scheme
}

// The whole-file write's options header: ignored when it is not plain ASCII
// or does not parse, but a `baseDir` in one that parses is read as in every
// other command, and a bad one writes nothing anywhere.
TEST_F(FsServiceTest, AWholeFileWriteWithABadBaseDirWritesNothing) {
  const std::string path = A + "/plain.txt";
  const auto write = [&](std::string options) {
    return call(service, "write_file", "", {{"path", path}, {"options", std::move(options)}}, "data");
  };
  const std::pair<const char*, std::string> refused[] = {
      {R"({"baseDir":30})", "unknown base directory 30: expected a number from 1 to 23"},
      {R"({"baseDir":0})", "unknown base directory 0: expected a number from 1 to 23"},
      {R"({"baseDir":"Temp"})", "`baseDir` must be an integer"},
  };
  for (const auto& [options, detail] : refused) {
    const Answered answer = write(options);
    EXPECT_FALSE(answer.ok) << options;
    EXPECT_EQ(answer.body, js("invalid args `options` for command `write_file`: " + detail)) << options;
    EXPECT_FALSE(exists(path)) << options;
  }
  for (const char* ignored : {"{not json", "{\"baseDir\":30,\"x\":\"\xc3\xa9\"}"}) {
    EXPECT_EQ(write(ignored).body, "null") << ignored;
    EXPECT_TRUE(exists(path)) << ignored;
    ::unlink(path.c_str());
  }
}

TEST_F(FsServiceTest, LinksAreRemovedAndRenamedAsLinksTheirTargetsUntouched) {
  make_dirs(A + "/releases/v2");
  write_text(A + "/releases/v2/app.bin", "v2");
  make_dirs(A + "/keep");
  write_text(A + "/keep/file.txt", "kept");
  ASSERT_EQ(::symlink("releases/v2", (A + "/current").c_str()), 0);
  for (const char* name : {"/filelink", "/filelink2", "/readlink"})
    ASSERT_EQ(::symlink((A + "/keep/file.txt").c_str(), (A + name).c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (A + "/dangling").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "outside").c_str(), (A + "/out").c_str()), 0);

  EXPECT_EQ(fs("remove", R"({"path":)" + js(A + "/current") + R"(,"options":{"recursive":true}})").body, "null");
  EXPECT_FALSE(exists(A + "/current"));
  EXPECT_EQ(read_text(A + "/releases/v2/app.bin"), "v2");

  EXPECT_EQ(fs("remove", R"({"path":)" + js(A + "/filelink") + "}").body, "null");
  EXPECT_EQ(fs("rename", R"({"oldPath":)" + js(A + "/filelink2") + R"(,"newPath":)" + js(A + "/moved") + "}").body,
            "null");
  struct stat moved {};
  ASSERT_EQ(::lstat((A + "/moved").c_str(), &moved), 0);
  EXPECT_TRUE(S_ISLNK(moved.st_mode)) << "the link moved, not its target";
  EXPECT_EQ(read_text(A + "/keep/file.txt"), "kept");

  EXPECT_EQ(fs("remove", R"({"path":)" + js(A + "/dangling") + "}").body, "null") << "a dangling link can go";
  EXPECT_FALSE(exists(A + "/dangling"));
  EXPECT_EQ(fs("remove", R"({"path":)" + js(A + "/out") + R"(,"options":{"recursive":true}})").body, "null");
  EXPECT_EQ(read_text(dir / "outside/secret.txt"), "outside") << "a link out loses only itself";

  // Reading and writing through a link that stays in the scope work as before.
  EXPECT_EQ(fs("read_text_file", R"({"path":)" + js(A + "/readlink") + "}").body, "kept");
  EXPECT_EQ(raw_write(A + "/readlink", "rewritten").body, "null");
  EXPECT_EQ(read_text(A + "/keep/file.txt"), "rewritten");
  // A path that names a folder never means the link itself or a file.
  ASSERT_EQ(::symlink("keep", (A + "/keeplink").c_str()), 0);
  EXPECT_EQ(fs("remove", R"({"path":)" + js(A + "/keeplink/") + R"(,"options":{"recursive":true}})").body,
            error("failed to remove path: " + A + "/keeplink/ with error: Not a directory (os error 20)"));
  EXPECT_TRUE(exists(A + "/keep/file.txt"));
}

TEST_F(FsServiceTest, RecursiveRemovalDeletesNothingTheScopeRefuses) {
  make_dirs(A + "/w/.git");
  write_text(A + "/w/.git/config", "[core]");
  write_text(A + "/w/readme", "r");
  const std::string B = dir / "B";
  make_dirs(B + "/x/y");
  write_text(B + "/x/y/z", "z");
  make_dirs(B + "/empty");
  scope->allow_folder(B, false);

  struct Case {
    std::string path, answer;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {A + "/w", error("forbidden path: " + A + "/w/.git"), {A + "/w/.git/config", A + "/w/readme"}},
      {B + "/x", error("forbidden path: " + B + "/x/y"), {B + "/x/y/z"}},
      {B + "/empty", "null", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(fs("remove", R"({"path":)" + js(c.path) + R"(,"options":{"recursive":true}})").body, c.answer);
    for (const std::string& kept : c.kept) EXPECT_TRUE(exists(kept)) << kept;
  }
  EXPECT_FALSE(exists(B + "/empty"));
  std::remove((A + "/w/.git/config").c_str());
  ::rmdir((A + "/w/.git").c_str());
  EXPECT_EQ(fs("remove", R"({"path":)" + js(A + "/w") + R"(,"options":{"recursive":true}})").body, "null");
  EXPECT_FALSE(exists(A + "/w"));
}

TEST_F(FsServiceTest, OpenTakesOnlyFlagsThatLeaveTheDataAndTheFileAlone) {
  write_text(A + "/data.txt", "precious");
  const std::string path = js(A + "/data.txt");
  const std::string refused = "invalid args `options` for command `open`: customFlags ";
  const std::string rest =
      ": access, creation and truncation come from the named options, and only O_NOATIME, O_SYNC, O_DSYNC, "
      "O_NOFOLLOW, O_NONBLOCK and O_CLOEXEC may be added";
  const std::pair<std::string, std::string> cases[] = {
      {"512", error(refused + "may not hold O_TRUNC" + rest)},
      {"64", error(refused + "may not hold O_CREAT" + rest)},
      {"1", error(refused + "may not hold O_WRONLY" + rest)},
      {"1024", error(refused + "may not hold O_APPEND" + rest)},
      {"65536", error(refused + "may not hold O_DIRECTORY" + rest)},
      {"2097152", error(refused + "may not hold O_PATH" + rest)},
      {"4194304", error(refused + "may not hold O_TMPFILE" + rest)},
      {"4294967296", error(refused + "4294967296 does not fit an int")},
      {"-1", error(refused + "may not hold O_WRONLY" + rest)},
      {std::to_string(O_NOATIME | O_SYNC | O_NOFOLLOW | O_CLOEXEC), "1"},
      {"0", "2"},
  };
  for (const auto& [flags, answer] : cases) {
    EXPECT_EQ(fs("open", R"({"path":)" + path + R"(,"options":{"read":true,"customFlags":)" + flags + "}}").body,
              answer)
        << flags;
  }
  EXPECT_EQ(read_text(A + "/data.txt"), "precious");
  EXPECT_FALSE(exists(A + "/created")) << "nothing was created";
}

// A path written as a file URL meets every check the plain path meets: the
// same answer for links (inside, out of the scope, dangling), a FIFO, a name
// that is not UTF-8, a trailing "/" or "/.", and a file out of the scope at depth.
TEST_F(FsServiceTest, AFileUrlMeetsEveryCheckThePlainPathMeets) {
  make_dirs(A + "/keep");
  write_text(A + "/keep/file.txt", "kept");
  write_text(A + "/x\xffy.txt", "odd name");
  make_dirs(dir / "outside/deep");
  write_text(dir / "outside/deep/secret.txt", "secret");
  ASSERT_EQ(::symlink((A + "/keep/file.txt").c_str(), (A + "/inlink").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "outside").c_str(), (A + "/out").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (A + "/dangling").c_str()), 0);
  ASSERT_EQ(::mkfifo((A + "/fifo").c_str(), 0644), 0);
  const std::pair<std::string, std::string> cases[] = {
      {"read_text_file", "/inlink"}, {"read_text_file", "/out/deep/secret.txt"}, {"read_text_file", "/dangling"},
      {"read_text_file", "/fifo"},   {"read_text_file", "/keep/file.txt/"},      {"read_dir", "/keep/."},
      {"read_dir", "/keep/"},        {"exists", "/../outside/deep/secret.txt"},
  };
  const auto percent = [](const std::string& path) {
    std::string out;
    for (const unsigned char c : path) {
      if (c < 0x80 && c != '%' && c != ' ') {
        out += static_cast<char>(c);
      } else {
        constexpr char kHex[] = "0123456789ABCDEF";
        out += {'%', kHex[c >> 4], kHex[c & 15]};
      }
    }
    return out;
  };
  for (const auto& [command, name] : cases) {
    const std::string path = A + name;
    const Answered plain = fs(command, R"({"path":)" + js(path) + "}");
    for (const std::string& url :
         {"file://" + percent(path), "file:" + percent(path), "FILE://LocalHost" + percent(path)}) {
      const Answered through = fs(command, R"({"path":)" + js(url) + "}");
      EXPECT_EQ(through.ok, plain.ok) << url;
      // Failures name the path as the page wrote it; the rest is the same.
      if (plain.ok) {
        EXPECT_EQ(through.body, plain.body) << url;
      } else {
        EXPECT_NE(through.body.find(plain.body.substr(plain.body.rfind(':') + 1)), std::string::npos)
            << url << " " << through.body << " " << plain.body;
      }
    }
  }
  // A name that is not UTF-8 has no plain form a page can send (its JSON is
  // text); as a URL it is named by its escapes, and the scope still decides.
  EXPECT_EQ(fs("read_text_file", R"({"path":)" + js("file://" + percent(A) + "/x%FFy.txt") + "}").body, "odd name");
  write_text(dir / "outside/x\xffy.txt", "outside");
  EXPECT_FALSE(fs("read_text_file", R"({"path":)" + js("file://" + percent(dir / "outside") + "/x%FFy.txt") + "}").ok);
  EXPECT_EQ(fs("read_text_file", R"({"path":)" + js("file://" + percent(A) + "/keep%00/file.txt") + "}").body,
            error("invalid args `path` for command `read_text_file`: URL is not a valid path"));
}

TEST_F(FsServiceTest, SpecialFilesAreRefusedWithoutBlocking) {
  ASSERT_EQ(::mkfifo((A + "/fifo").c_str(), 0644), 0);
  ASSERT_EQ(::mknod((A + "/zero").c_str(), S_IFCHR | 0644, makedev(1, 5)), 0) << "as root, as CI runs";
  for (const char* name : {"/fifo", "/zero"}) {
    const std::string path = A + name;
    const std::string refused = error("failed to open file at path: " + path + " with error: not a regular file");
    for (const char* command : {"read_file", "read_text_file", "read_text_file_lines", "open"})
      EXPECT_EQ(fs(command, R"({"path":)" + js(path) + "}").body, refused) << command << " " << name;
    EXPECT_EQ(fs("open", R"({"path":)" + js(path) + R"(,"options":{"write":true}})").body, refused) << name;
    EXPECT_EQ(raw_write(path, "x").body, refused) << name;
  }
}

TEST_F(FsServiceTest, NulBytesAndTrailingSlashesFailBeforeOrAsTheSystemWould) {
  write_text(A + "/a.txt", "a");
  const std::string nul = "file name contained an unexpected NUL byte";
  EXPECT_EQ(fs("read_text_file", R"({"path":")" + A + R"(/a.txt\u0000zzz"})").body,
            error("invalid args `path` for command `read_text_file`: " + nul));
  EXPECT_EQ(fs("mkdir", R"({"path":")" + A + R"(/d\u0000/more","options":{"recursive":true}})").body,
            error("invalid args `path` for command `mkdir`: " + nul));
  EXPECT_FALSE(exists(A + "/d"));
  EXPECT_EQ(raw_write("%2F" + A.substr(1) + "%2Ft.txt%00.png", "x").body,
            error("invalid args `path` for command `write_file`: " + nul));
  EXPECT_FALSE(exists(A + "/t.txt"));
  EXPECT_EQ(fs("read_text_file", R"({"path":)" + js(A + "/a.txt/") + "}").body,
            error("failed to open file at path: " + A + "/a.txt/ with error: Not a directory (os error 20)"));
  EXPECT_EQ(fs("read_text_file", R"({"path":)" + js(A + "/a.txt/.") + "}").body,
            error("failed to open file at path: " + A + "/a.txt/. with error: Not a directory (os error 20)"));
  EXPECT_EQ(fs("read_dir", R"({"path":)" + js(A + "/") + "}").body.substr(0, 1), "[") << "a folder with its slash";
}

TEST_F(FsServiceTest, NamesThatAreNotUtf8ComeWithReplacementCharacters) {
  write_text(A + "/x\xffy", "");
  write_text(A + "/ok", "");
  const std::string listing = fs("read_dir", R"({"path":)" + js(A) + "}").body;
  EXPECT_NE(listing.find("\"x\xef\xbf\xbdy\""), std::string::npos) << listing;
  EXPECT_NE(listing.find("\"ok\""), std::string::npos) << listing;
}

// A listing with its entries' metadata is one call: each entry's own status
// (a link's own, so what it points to outside the scope stays untold), and
// none for a hidden name, which the scope would not let stat read either.
TEST_F(FsServiceTest, AListingWithMetadataTellsEachAdmittedEntrysOwnStatus) {
  write_text(A + "/a.txt", "hello");
  ::chmod((A + "/a.txt").c_str(), 0444);
  make_dirs(A + "/sub");
  write_text(A + "/.hidden", "hidden!");
  const std::string target = dir / "outside/secret.txt";
  ASSERT_EQ(::symlink(target.c_str(), (A + "/link").c_str()), 0);
  ASSERT_EQ(::symlink((A + "/gone").c_str(), (A + "/dangling").c_str()), 0);
  ASSERT_EQ(::mkfifo((A + "/fifo").c_str(), 0600), 0);
  struct stat info {};
  ASSERT_EQ(::stat((A + "/a.txt").c_str(), &info), 0);
  const std::int64_t mtime = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;

  const std::string listing = fs("read_dir", R"({"path":)" + js(A) + R"(,"options":{"metadata":true}})").body;
  simdjson::dom::parser parser;
  simdjson::dom::array entries;
  ASSERT_FALSE(parser.parse(simdjson::padded_string(listing)).get(entries)) << listing;
  std::map<std::string, std::string> metadata;  // by name, as JSON
  for (const simdjson::dom::element entry : entries)
    metadata[std::string(entry["name"].get_string().value())] = simdjson::minify(entry["metadata"]);
  EXPECT_EQ(metadata["a.txt"].substr(0, metadata["a.txt"].find(",\"atime\"")),
            "{\"size\":5,\"mtime\":" + std::to_string(mtime));
  EXPECT_NE(metadata["a.txt"].find("\"readonly\":true}"), std::string::npos) << metadata["a.txt"];
  EXPECT_NE(metadata["sub"].find("\"readonly\":false}"), std::string::npos) << metadata["sub"];
  EXPECT_EQ(metadata["link"].substr(0, metadata["link"].find(',')), "{\"size\":" + std::to_string(target.size()))
      << "the link's own size, not its target's";
  EXPECT_EQ(metadata[".hidden"], "null");
  // Looked at, never opened: a FIFO holds nothing up, a dangling link has its own status.
  EXPECT_NE(metadata["fifo"].find("\"size\":0,"), std::string::npos) << metadata["fifo"];
  EXPECT_EQ(metadata["dangling"].substr(0, metadata["dangling"].find(',')),
            "{\"size\":" + std::to_string((A + "/gone").size()));

  // A folder chosen as itself, with one file in it chosen too: that file's metadata only.
  const std::string B = dir / "B";
  make_dirs(B);
  write_text(B + "/chosen.txt", "c");
  write_text(B + "/other.txt", "o");
  scope->allow_file(B);
  scope->allow_file(B + "/chosen.txt");
  const std::string in_b = fs("read_dir", R"({"path":)" + js(B) + R"(,"options":{"metadata":true}})").body;
  EXPECT_NE(in_b.find(R"("name":"chosen.txt","isDirectory":false,"isFile":true,"isSymlink":false,"metadata":{"size":1,)"),
            std::string::npos) << in_b;
  EXPECT_NE(in_b.find(R"("name":"other.txt","isDirectory":false,"isFile":true,"isSymlink":false,"metadata":null})"),
            std::string::npos) << in_b;

  EXPECT_EQ(fs("read_dir", R"({"path":)" + js(A) + "}").body.find("metadata"), std::string::npos)
      << "without the option, the entries as they always were";
  EXPECT_EQ(fs("read_dir", R"({"path":)" + js(A) + R"(,"options":{"metadata":1}})").body,
            error("invalid args `options` for command `read_dir`: `metadata` must be a boolean"));
}

// A save's new content, not yet renamed into place, is the app's own: no
// listing shows it, with metadata or without. A name merely like it is the
// user's and is listed.
TEST_F(FsServiceTest, TheAppsTemporaryFilesAreNeverListed) {
  write_text(A + "/.saving-0123456789ab", "new content");
  write_text(A + "/.saving-lookalike", "the user's");
  note_temporary_name(".saving-0123456789ab");
  for (const std::string options : {"", R"(,"options":{"metadata":true})"}) {
    const std::string listing = fs("read_dir", R"({"path":)" + js(A) + options + "}").body;
    EXPECT_EQ(listing.find("0123456789ab"), std::string::npos) << listing;
    EXPECT_NE(listing.find("\".saving-lookalike\""), std::string::npos) << listing;
  }
  end_temporary_name(".saving-0123456789ab");
}

// A folder large enough to be read in more parts than there are threads to
// look at them: every entry still gets its own status, whichever thread
// looked, and comes once. (A record of a name of up to four bytes takes 24.)
TEST_F(FsServiceTest, ALargeFoldersListingGivesEachEntryItsOwnSize) {
  const std::string C = dir / "A/large";
  make_dirs(C);
  const std::size_t count = (files::kListingHelpers + 2) * (files::kListingReadBytes / 24) + 101;
  for (std::size_t i = 0; i < count; ++i) write_text(C + "/" + std::to_string(i), std::string(i % 13, 'x'));
  const std::string listing = fs("read_dir", R"({"path":)" + js(C) + R"(,"options":{"metadata":true}})").body;
  simdjson::dom::parser parser;
  simdjson::dom::array entries;
  ASSERT_FALSE(parser.parse(simdjson::padded_string(listing)).get(entries)) << listing.substr(0, 200);
  std::set<std::string> seen;
  for (const simdjson::dom::element entry : entries) {
    const std::string name(entry["name"].get_string().value());
    EXPECT_EQ(entry["metadata"]["size"].get_uint64().value(), std::stoul(name) % 13) << name;
    EXPECT_TRUE(seen.insert(name).second) << name << " listed twice";
  }
  EXPECT_EQ(seen.size(), count);
}

}  // namespace
}  // namespace zorva::services::fs_test
