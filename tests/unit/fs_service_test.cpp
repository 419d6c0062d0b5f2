// The file-system service over a real scope, as a hostile page or a hostile
// local program would use it: links removed and renamed as links, nothing
// opened outside the chosen folders even while another process swaps a
// folder for a link, recursive removal bounded by the scope, harmless open
// flags only, special files refused without blocking, NUL bytes and
// trailing slashes, names that are not UTF-8.

#include "services/fs_path.h"
#include "services/fs_operations.h"
#include "services/fs_service.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "common/descriptor_limit.h"
#include "files/io.h"
#include "ipc/command.h"
#include "permissions/file_scope.h"
#include "support/temp_dir.h"

namespace zorva::services {
namespace {

using test::exists;
using test::make_dirs;
using test::read_text;
using test::write_text;

struct Answered {
  bool ok = false;
  std::string body;
};

std::string js(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

class FsServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    A = dir / "A";
    make_dirs(A);
    make_dirs(dir / "outside");
    write_text(dir / "outside/secret.txt", "outside");
    scope->allow_folder(A, true);
  }

  // Runs one command of `service` as the page in "main" would call it.
  Answered call(const ipc::Service& service, std::string_view command, std::string json,
                std::vector<ipc::Header> headers = {}, std::optional<std::string> raw_body = {},
                std::function<void(std::function<void()>)> to_file_worker = {}) {
    ipc::Call c;
    c.name = std::string(command);
    c.webview_label = "main";
    c.payload = raw_body ? ipc::Payload{ipc::Payload::Kind::raw_bytes, *raw_body}
                         : ipc::Payload{ipc::Payload::Kind::json, json};
    c.payload.data.reserve(c.payload.data.size() + 64);  // the reader's padding, as the transports leave it
    c.headers = std::move(headers);
    auto answered = std::make_shared<Answered>();
    c.responder = ipc::Responder([answered](ipc::Answer a) { *answered = {a.ok, std::move(a.body)}; });
    const ipc::Command* found = ipc::find_command(service.commands, command);
    EXPECT_NE(found, nullptr) << command;
    const ipc::CommandContext context{.app = ipc::AppHandle(nullptr),
                                      .webview = "main",
                                      .page = {"main", 1},
                                      .resources = &resources,
                                      .headers = &c.headers,
                                      .to_file_worker = std::move(to_file_worker)};
    ipc::dispatch(*found, c, context);
    return *answered;
  }
  Answered fs(std::string_view command, std::string json) { return call(service, command, std::move(json)); }
  Answered raw_write(const std::string& path, std::string body) {
    return call(service, "write_file", "", {{"path", path}}, std::move(body));
  }
  static std::string error(std::string text) { return js(text); }

  test::TempDir dir;
  std::string A;
  std::shared_ptr<permissions::FileScope> scope = std::make_shared<permissions::FileScope>();
  ipc::ResourceTable resources;
  ipc::Service service = fs_service(shell::Environment{}, scope);
};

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

// A page holds at most so many open files and line readers; past that it is
// told so, keeps what it holds, and can open again once it closes one.
TEST_F(FsServiceTest, APageHoldsBoundedOpenFiles) {
  raise_descriptor_limit();  // as the app does at start-up
  write_text(A + "/f.txt", "x");
  const std::string open = R"({"path":)" + js(A + "/f.txt") + "}";
  std::string last;
  for (std::size_t i = 0; i < kMaxOpenFilesPerPage; ++i) {
    const Answered opened = fs(i % 2 ? "open" : "read_text_file_lines", open);
    ASSERT_TRUE(opened.ok) << i << ": " << opened.body;
    last = opened.body;
  }
  const std::string refused = error("this page already holds " + std::to_string(kMaxOpenFilesPerPage) +
                                    " open files and line readers, the most one page may hold; close some first");
  EXPECT_EQ(fs("open", open).body, refused);
  EXPECT_EQ(fs("read_text_file_lines", open).body, refused);
  EXPECT_TRUE(resources.close({"main", 1}, static_cast<ipc::ResourceId>(std::stoul(last))));
  EXPECT_TRUE(fs("open", open).ok) << "room again after a close";
  EXPECT_EQ(resources.size(), kMaxOpenFilesPerPage);
}

// A failing disk, through the file layer's seam: the page hears the
// system's reason, and a write the system takes in pieces still lands whole.
TEST_F(FsServiceTest, DiskFailuresReachThePageWithTheSystemsReason) {
  write_text(A + "/f.txt", "abc");
  struct Failing : files::Io {
    int read_error = 0, write_error = 0;
    bool short_writes = false;
    ssize_t read(int fd, void* buffer, std::size_t size) override {
      if (read_error) return errno = read_error, -1;
      return files::Io::read(fd, buffer, size);
    }
    ssize_t write(int fd, const void* buffer, std::size_t size) override {
      if (write_error) return errno = write_error, -1;
      return files::Io::write(fd, buffer, short_writes ? std::min<std::size_t>(size, 3) : size);
    }
  } disk;
  files::ScopedIo seam(disk);
  const std::string path = A + "/f.txt";
  disk.write_error = ENOSPC;
  EXPECT_EQ(raw_write(path, "full").body, error("failed to write bytes to file at path: " + path +
                                                " with error: No space left on device (os error 28)"));
  disk.write_error = 0;
  disk.short_writes = true;
  EXPECT_EQ(raw_write(path, "in pieces").body, "null");
  EXPECT_EQ(read_text(path), "in pieces");
  disk.read_error = EIO;
  EXPECT_EQ(fs("read_file", R"({"path":)" + js(path) + "}").body,
            error("failed to read file as text at path: " + path + " with error: Input/output error (os error 5)"));
}

// A local program swaps A/r, a real folder, with A/r_swap, a link to a folder
// outside, and A/note.txt, a real file, with A/note_swap, a link to a file
// outside, as fast as it can, while the page reads and writes there: nothing
// is ever read from or written to the outside folder, by path or file URL.
TEST_F(FsServiceTest, AFolderSwappedForALinkNeverLeadsOutside) {
  make_dirs(A + "/r");
  write_text(A + "/r/secret.txt", "inside");
  write_text(dir / "outside/secret.txt", "outside");
  ASSERT_EQ(::symlink((dir / "outside").c_str(), (A + "/r_swap").c_str()), 0);
  write_text(A + "/note.txt", "inside");
  ASSERT_EQ(::symlink((dir / "outside/secret.txt").c_str(), (A + "/note_swap").c_str()), 0);

  const pid_t swapper = ::fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    const std::string r = A + "/r", swap = A + "/r_swap", note = A + "/note.txt", note_swap = A + "/note_swap";
    for (;;) {
      ::renameat2(AT_FDCWD, r.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE);
      ::renameat2(AT_FDCWD, note.c_str(), AT_FDCWD, note_swap.c_str(), RENAME_EXCHANGE);
    }
  }
  int inside = 0, outside = 0, writes = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (int i = 0; i < 3000 || std::chrono::steady_clock::now() < deadline; ++i) {
    const std::string folder = i % 2 ? "file://" + A : A;  // a file URL meets the same checks
    const Answered read = fs("read_text_file", R"({"path":)" + js(folder + "/r/secret.txt") + "}");
    if (read.ok && read.body == "inside") ++inside;
    if (read.ok && read.body == "outside") ++outside;
    const Answered note = fs("read_text_file", R"({"path":)" + js(A + "/note.txt") + "}");
    if (note.ok && note.body == "outside") ++outside;
    if (i % 6 == 0 && raw_write(A + "/r/pwned.txt", "x").ok) ++writes;
    if (i % 6 == 3) (void)raw_write(A + "/note.txt", "inside");
    if (i % 10 == 0) fs("mkdir", R"({"path":)" + js(A + "/r/made") + "}");
  }
  ::kill(swapper, SIGKILL);
  ::waitpid(swapper, nullptr, 0);

  EXPECT_EQ(outside, 0) << "reads of the outside file";
  EXPECT_FALSE(exists(dir / "outside/pwned.txt")) << "a write landed outside";
  EXPECT_FALSE(exists(dir / "outside/made")) << "a folder was made outside";
  EXPECT_EQ(read_text(dir / "outside/secret.txt"), "outside") << "a write went through the swapped file link";
  EXPECT_GT(inside, 0) << "the reads that met the real folder succeeded";
  EXPECT_GT(writes, 0);
}

// The line reader's next line runs on the main thread when the page has no
// file work pending: there it answers only from what was read ahead, and
// hands any read to the page's worker.
TEST_F(FsServiceTest, TheLineReaderNeverReadsWhereItIsCalledInPlace) {
  std::string text = std::string(200 * 1024, 'x') + "\nshort\n";
  write_text(A + "/lines.txt", text);
  struct Reads : files::Io {
    std::mutex mutex;
    std::vector<std::thread::id> threads;
    ssize_t read(int fd, void* buffer, std::size_t size) override {
      std::lock_guard lock(mutex);
      threads.push_back(std::this_thread::get_id());
      return files::Io::read(fd, buffer, size);
    }
  } reads;
  files::ScopedIo seam(reads);

  const std::string rid = fs("read_text_file_lines", R"({"path":)" + js(A + "/lines.txt") + "}").body;
  std::vector<std::thread> worker;
  const auto to_worker = [&worker](std::function<void()> job) { worker.emplace_back(std::move(job)); };
  // Each answer as the page sees it (the call is answered later when the worker reads).
  std::vector<std::size_t> sizes;
  for (int i = 0; i < 3; ++i) {
    auto answered = std::make_shared<Answered>();
    ipc::Call c;
    c.name = "read_text_file_lines_next";
    c.webview_label = "main";
    c.payload = {ipc::Payload::Kind::json, R"({"rid":)" + rid + "}"};
    c.payload.data.reserve(c.payload.data.size() + 64);
    c.responder = ipc::Responder([answered](ipc::Answer a) { *answered = {a.ok, std::move(a.body)}; });
    worker.clear();
    const ipc::CommandContext context{.app = ipc::AppHandle(nullptr),
                                      .webview = "main",
                                      .page = {"main", 1},
                                      .resources = &resources,
                                      .to_file_worker = to_worker};
    ipc::dispatch(*ipc::find_command(service.commands, "read_text_file_lines_next"), c, context);
    for (std::thread& t : worker) t.join();
    sizes.push_back(answered->body.size());
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{200 * 1024 + 1, 6, 1}));
  std::lock_guard lock(reads.mutex);
  EXPECT_FALSE(reads.threads.empty());
  for (const auto& thread : reads.threads) EXPECT_NE(thread, std::this_thread::get_id()) << "a read in place";
}

}  // namespace
}  // namespace zorva::services
