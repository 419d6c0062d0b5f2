// A whole-file save through the real window: a quit in the middle of a large
// save stops it and leaves the old file; a kill leaves the hidden temporary
// file, which the next start removes (and nothing it did not record); a
// watcher hears one save as one change under the file's own name; and a
// remembered file stays remembered through the app's own saves.

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <thread>

#include "support/temp_dir.h"
#include "window/window_fixture.h"

namespace zorva::test {
namespace {

using namespace std::chrono_literals;

// Large enough that the save is still writing its temporary file (in 8 MiB
// pieces) when the test has seen it and signalled the app.
constexpr std::size_t kLargeSave = 200u << 20;

// The page's helpers: `save` (the file-system service's whole-file write,
// scoped), `ownSave` (the program's own `write_file`, content as a byte list),
// `fs` (a service call answering the value or {error}), `names` (a scoped
// listing's names, hidden ones included), `text` (UTF-8 bytes), `sleep`.
constexpr const char* kSaveHelpers = R"(
  const save = (path, bytes) => zorva.invoke('plugin:fs|write_file', bytes,
    { headers: { path: encodeURIComponent(path), options: '{}' } });
  const ownSave = (path, bytes) => zorva.invoke('write_file', { path, content: Array.from(bytes) });
  const fs = (command, args) => zorva.invoke('plugin:fs|' + command, args).then((v) => v, (e) => ({ error: e }));
  const names = (path) => fs('read_dir', { path }).then((l) => (l.error ? l : l.map((e) => e.name).sort()));
  const text = (bytes) => new TextEncoder().encode(bytes);
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
)";

struct SavesTest : WindowTest {
  TempDir state, files;
  std::string dir;  // the real path of `files`: watchers report real paths

  void SetUp() override {
    WindowTest::SetUp();
    dir = std::filesystem::canonical(files.path()).string();
  }
  // The app ends before its state folder goes: it keeps its state there as it quits.
  void TearDown() override {
    app.reset();
    WindowTest::TearDown();
  }

  // Starts the app on `script` (after the helpers, with `dir` and `size`
  // defined), in the shared state folder, launched with `arguments` (a
  // folder or file named there joins the file-system scope).
  void run_app(const std::string& script, std::vector<std::string> arguments = {}) {
    server->set_page(std::string(kAwaitMarkers) + kSaveHelpers + "const dir = " + js(dir) +
                     ", size = " + std::to_string(kLargeSave) + ";\n" + script);
    app = std::make_unique<AppProcess>(
        ZORVA_TEST_APP_BINARY, std::vector<std::string>{},
        [this] { ::setenv("XDG_STATE_HOME", state.path().c_str(), 1); }, std::move(arguments));
  }

  // Where the app records the temporary files of saves under way.
  std::string records() const { return state / "com.zorva.workspace/saves-in-flight"; }
  std::set<std::string> recorded() const { return exists(records()) ? names_in(records()) : std::set<std::string>{}; }

  // Whether `name` is a save's temporary name for `file`: ".<file>.~", the
  // process's 12 hex digits and the save's 8.
  static bool is_temporary_of(const std::string& name, const std::string& file) {
    const std::string prefix = "." + file + ".~";
    if (!name.starts_with(prefix) || name.size() != prefix.size() + 20) return false;
    return std::all_of(name.begin() + prefix.size(), name.end(), [](char c) { return std::isxdigit(c) != 0; });
  }

  // The temporary file a save of `folder`/`file` makes, once it is there
  // (other than `except`); empty when none came in time.
  static std::string await_temporary(const std::string& folder, const std::string& file, const std::string& except = {},
                                     std::chrono::seconds deadline = 60s) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < until) {
      for (const std::string& name : names_in(folder))
        if (name != except && is_temporary_of(name, file)) return name;
      std::this_thread::sleep_for(1ms);
    }
    return {};
  }
};

// A quit while a large save writes its temporary file: the process ends
// as a quit does, the old file is as it was and nothing is left beside it.
struct Quit {
  const char* name;
  int signal;
};

struct SavesQuitTest : SavesTest, ::testing::WithParamInterface<Quit> {};

TEST_P(SavesQuitTest, StopsALargeSaveAndLeavesTheOldFileAlone) {
  write_text(files / "data.bin", "old content");
  run_app(R"(await save(dir + '/data.bin', new Uint8Array(size).fill(110));)", {dir});
  const std::string temporary = await_temporary(dir, "data.bin");
  ASSERT_FALSE(temporary.empty()) << "no save began";
  ASSERT_EQ(::kill(app->pid(), GetParam().signal), 0);
  const auto ended = app->wait(20s);
  ASSERT_TRUE(ended) << "the app did not quit";
  EXPECT_EQ(ended->code, 0) << "ended by the signal, not by a quit:\n" << ended->output;
  EXPECT_EQ(names_in(dir), std::set<std::string>{"data.bin"}) << "the temporary file stays";
  EXPECT_EQ(read_text(files / "data.bin"), "old content");
  EXPECT_TRUE(exists(records()));
  EXPECT_EQ(recorded(), std::set<std::string>{}) << "the quit left a record behind";
}

INSTANTIATE_TEST_SUITE_P(Saves, SavesQuitTest,
                         ::testing::Values(Quit{"Terminate", SIGTERM}, Quit{"Interrupt", SIGINT},
                                           Quit{"HangUp", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

// A killed run cannot clean up: its temporary file stays until the next
// start, which removes it and leaves the user's own file that only looks
// like one.
TEST_F(SavesTest, TheNextStartRemovesWhatAKilledSaveLeftAndOnlyThat) {
  const std::string lookalike = ".data.bin.~0123456789ab01234567";
  write_text(files / "data.bin", "old content");
  write_text(files / lookalike, "the user's");
  run_app(R"(
    await save(dir + '/data.bin', new Uint8Array(size).fill(110));
    report('saved');
  )",
          {dir});
  const std::string temporary = await_temporary(dir, "data.bin", lookalike);
  ASSERT_FALSE(temporary.empty()) << "no save began";
  ASSERT_EQ(::kill(app->pid(), SIGKILL), 0);
  const auto ended = app->wait(20s);
  ASSERT_TRUE(ended);
  ASSERT_EQ(ended->code, -1) << "ended before the kill:\n" << ended->output;
  app.reset();
  ASSERT_TRUE(exists(files / temporary)) << "the save ended before the kill";
  const std::set<std::string> left = recorded();
  EXPECT_FALSE(left.empty()) << "the temporary file was not recorded";

  run_app(R"(report(await names(dir));)", {dir});
  EXPECT_EQ(report(), "[" + js(lookalike) + R"(,"data.bin"])") << "what the page lists once the window is up";
  EXPECT_EQ(names_in(dir), (std::set<std::string>{lookalike, "data.bin"}));
  EXPECT_EQ(read_text(files / "data.bin"), "old content");
  EXPECT_EQ(read_text(files / lookalike), "the user's");
  for (const std::string& record : recorded()) EXPECT_FALSE(left.contains(record)) << "the killed run's record stays";
}

// A watcher of the folder hears each save (over a file, a new file, by either
// command) as one change, the rename to the file's own name; the
// temporary names never reach it, nor a listing.
TEST_F(SavesTest, AWatcherHearsEachSaveAsOneRenameToTheFilesName) {
  write_text(files / "a.txt", "a");
  write_text(files / "b.txt", "b");
  run_app(R"(
    const heard = [];
    await zorva.listen('fs-change', (e) => heard.push(e.payload));
    await zorva.invoke('watch_directory', { path: dir });
    await ownSave(dir + '/a.txt', text('A'));
    await save(dir + '/b.txt', text('B'));
    await ownSave(dir + '/c.txt', text('C'));
    await save(dir + '/d.txt', text('D'));
    // Changes arrive in order: once the folder made last is heard, every save is.
    await zorva.invoke('create_directory', { path: dir + '/end' });
    for (let i = 0; i < 1000 && !heard.some((e) => e.paths[0] === dir + '/end'); ++i) await sleep(10);
    report({ heard, listing: await names(dir) });
  )",
          {dir});
  const auto change = [&](const std::string& kind, const std::string& name) {
    return R"({"kind":")" + kind + R"(","paths":[)" + js(dir + "/" + name) + "]}";
  };
  EXPECT_EQ(report(), R"({"heard":[)" + change("Modify(Name(To))", "a.txt") + "," +
                          change("Modify(Name(To))", "b.txt") + "," + change("Modify(Name(To))", "c.txt") + "," +
                          change("Modify(Name(To))", "d.txt") + "," + change("Create(Folder)", "end") +
                          R"(],"listing":["a.txt","b.txt","c.txt","d.txt","end"]})");
  EXPECT_EQ(read_text(files / "a.txt") + read_text(files / "b.txt"), "AB");
}

// A folder that comes into a watched folder while a save in it is still
// writing is listed by the watcher at once (what was there before its watch
// began): that listing passes over the save's temporary file too.
TEST_F(SavesTest, AFolderMovedUnderAWatchDuringASaveIsListedWithoutItsTemporaryFile) {
  make_dirs(files / "watched");
  make_dirs(files / "elsewhere/sub");
  write_text(files / "elsewhere/sub/data.bin", "old content");
  run_app(
      R"(
    const heard = [];
    await zorva.listen('fs-change', (e) => heard.push(e.payload));
    await zorva.invoke('watch_directory', { path: dir + '/watched' });
    const saved = await save(dir + '/elsewhere/sub/data.bin', new Uint8Array(size).fill(110)).then(() => 'saved', String);
    await zorva.invoke('create_directory', { path: dir + '/watched/end' });
    for (let i = 0; i < 1000 && !heard.some((e) => e.paths[0] === dir + '/watched/end'); ++i) await sleep(10);
    report({ saved, heard });
  )",
      {dir});
  const std::string temporary = await_temporary(files / "elsewhere/sub", "data.bin");
  ASSERT_FALSE(temporary.empty()) << "no save began";
  ASSERT_EQ(::rename((files / "elsewhere/sub").c_str(), (files / "watched/sub").c_str()), 0);
  ASSERT_TRUE(exists(files / ("watched/sub/" + temporary))) << "the save ended before its folder moved";

  const std::string got = report();
  EXPECT_EQ(got.find(".~"), std::string::npos) << got;
  EXPECT_TRUE(got.starts_with(R"({"saved":"saved")")) << got;
  EXPECT_NE(got.find(R"j({"kind":"Modify(Name(To))","paths":[)j" + js(dir + "/watched/sub/data.bin") + "]}"),
            std::string::npos)
      << "the save is heard as the rename to its name: " << got;
  EXPECT_EQ(names_in(files / "watched/sub"), std::set<std::string>{"data.bin"});
  EXPECT_EQ(std::filesystem::file_size(files / "watched/sub/data.bin"), kLargeSave);
}

// The app's save gives the file a new inode; what the user handed over is
// still theirs at the next start, and read as saved.
TEST_F(SavesTest, ARememberedFileStaysRememberedThroughTheAppsOwnSaves) {
  const std::string notes = dir + "/notes.txt";
  write_text(notes, "first");
  struct stat before {};
  ASSERT_EQ(::stat(notes.c_str(), &before), 0);
  run_app(R"(
    const notes = dir + '/notes.txt';
    const saved = [await save(notes, text('second')), await save(notes, text('third'))];
    report({ saved, remembered: (await fs('remembered')).map((r) => r.path) });
  )",
          {notes});
  EXPECT_EQ(report(), R"({"saved":[null,null],"remembered":[)" + js(notes) + "]}");
  struct stat after {};
  ASSERT_EQ(::stat(notes.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "the saves wrote in place: nothing for the store to follow";
  // Closed as a user does: the store is written before the process ends.
  run_command("xdotool windowactivate --sync " + app->window_id() + " key --clearmodifiers alt+F4");
  const auto ended = app->wait(10s);
  ASSERT_TRUE(ended) << "the app did not end with its window";
  EXPECT_EQ(ended->code, 0) << ended->output;
  app.reset();

  run_app(R"(
    const notes = dir + '/notes.txt';
    report({ remembered: (await fs('remembered')).map((r) => r.path),
             read: await fs('read_text_file', { path: notes }).then((b) => (b.error ? b : new TextDecoder().decode(b))) });
  )");
  EXPECT_EQ(report(), R"({"remembered":[)" + js(notes) + R"(],"read":"third"})");
}

}  // namespace
}  // namespace zorva::test
