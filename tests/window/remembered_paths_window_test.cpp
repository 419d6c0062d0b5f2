// What the user chose comes back at the next start without a dialog, over
// real runs of the app sharing one state folder; a folder replaced, or
// swapped for a link, between the runs is refused and forgotten, and the
// page can take a choice back.

#include <stdlib.h>
#include <unistd.h>

#include <thread>

#include "support/temp_dir.h"
#include "window/chooser_keys.h"
#include "window/drag_helpers.h"
#include "window/window_fixture.h"

namespace zorva::test {
namespace {

using namespace std::chrono_literals;

struct RememberedTest : WindowTest {
  TempDir state, dir;
  void SetUp() override {
    WindowTest::SetUp();
    for (const char* folder : {"A/sub", "B", "outside"}) make_dirs(dir / folder);
    write_text(dir / "A/sub/a.txt", "a");
    write_text(dir / "B/b.txt", "b");
    write_text(dir / "outside/secret.txt", "s");
  }
  // Starts the app on `script`, `dir` and the helpers below defined in it.
  void run_app(const std::string& script) {
    server->set_page(std::string(kAwaitMarkers) + "const dir = " + js(dir.path()) + R"(;
      const fs = (command, args = {}) => zorva.invoke('plugin:fs|' + command, args);
      const names = (path) => fs('read_dir', { path }).then((list) => list.map((e) => e.name).sort(), (e) => e);
      const pick = (title) => zorva.invoke('plugin:dialog|open', { options: { directory: true, recursive: true, title } });
    )" + script);
    app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY, std::vector<std::string>{},
                                       [this] { ::setenv("XDG_STATE_HOME", state.path().c_str(), 1); });
  }
  // Closes the window as a user does.
  void close() {
    run_command("xdotool windowactivate --sync " + app->window_id() + " key --clearmodifiers alt+F4");
    EXPECT_TRUE(app->wait(10s)) << "the app ended with its window";
    app.reset();
  }
  std::string forbidden(const std::string& path) const { return js("forbidden path: " + (dir / path)); }
};

TEST_F(RememberedTest, AChosenFolderComesBackAtTheNextStartUntilTheUserForgetsIt) {
  run_app(R"(report({ chosen: await pick('Open A'), remembered: await fs('remembered') });)");
  choose(dir / "A/");
  EXPECT_EQ(report(), R"({"chosen":)" + js(dir / "A") + R"(,"remembered":[{"path":)" + js(dir / "A") +
                          R"(,"isDirectory":true,"recursive":true}]})");
  close();

  run_app(R"(
    report({ sub: await names(dir + '/A/sub'), remembered: (await fs('remembered')).length });
    const forgot = [await fs('forget', { path: dir + '/A' }), await fs('forget', { path: dir + '/A' })];
    report({ forgot, sub: await names(dir + '/A/sub'), remembered: await fs('remembered') });
  )");
  EXPECT_EQ(report(), R"({"sub":["a.txt"],"remembered":1})") << "read without a dialog";
  EXPECT_EQ(report(), R"({"forgot":[true,false],"sub":)" + forbidden("A/sub") + R"(,"remembered":[]})");
  close();

  run_app(R"(report({ sub: await names(dir + '/A/sub') });)");
  EXPECT_EQ(report(), R"({"sub":)" + forbidden("A/sub") + "}") << "forgotten for the next starts too";
  close();
}

TEST_F(RememberedTest, AFolderReplacedOrSwappedForALinkBetweenRunsIsRefusedAndForgotten) {
  run_app(R"(
    await pick('Open A');
    report({ remembered: (await fs('remembered')).length });
    await pick('Open B');
    report({ remembered: (await fs('remembered')).map((r) => r.path) });
  )");
  choose(dir / "A/");
  EXPECT_EQ(report(), R"({"remembered":1})");
  choose(dir / "B/");
  EXPECT_EQ(report(), R"({"remembered":[)" + js(dir / "B") + "," + js(dir / "A") + "]}");
  close();

  // A becomes a link to a folder the user never chose; B another folder of the same name.
  ASSERT_EQ(::rename((dir / "A").c_str(), (dir / "A.old").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "A").c_str()), 0);
  make_dirs(dir / "B.new");
  write_text(dir / "B.new/b.txt", "another b");
  ASSERT_EQ(::rename((dir / "B").c_str(), (dir / "B.old").c_str()), 0);
  ASSERT_EQ(::rename((dir / "B.new").c_str(), (dir / "B").c_str()), 0);

  run_app(R"(report({ A: await names(dir + '/A'), B: await names(dir + '/B'), remembered: await fs('remembered') });)");
  EXPECT_EQ(report(), R"({"A":)" + forbidden("A") + R"(,"B":)" + forbidden("B") + R"(,"remembered":[]})");
  close();
}

// What the user hands over is kept without the window waiting on the disk:
// through a folder chosen in a dialog, a file handed over by a second launch,
// a file dropped from another program and the window's close (its state
// written), the main thread never flushes a file (strace follows that thread alone).
TEST_F(RememberedTest, KeepingChoicesAndTheWindowsStateNeverFlushesOnTheMainThread) {
  TempDir runtime;
  write_text(dir / "dropped.txt", "d");
  ::chmod(runtime.path().c_str(), 0700);
  const auto same_user = [this, &runtime] {
    ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  };
  server->set_page(std::string(kAwaitMarkers) + R"(
    await zorva.listen('zorva://launch-requested', async () => {
      report({ launched: (await zorva.invoke('plugin:app|launch_requests')).length });
    }, { register: 'plugin:app|register_listener', remove: 'plugin:app|remove_listener',
         args: { event: 'launch-requested' } });
    await zorva.listen('drag-drop', async ({ payload }) => {
      report({ dropped: payload.paths, admitted: await zorva.invoke('test_in_scope', { path: payload.paths[0] }) });
    });
    report({ chosen: await zorva.invoke('plugin:dialog|open', { options: { directory: true, recursive: true } }) });
  )");
  app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY, std::vector<std::string>{}, same_user);
  const std::string id = app->window_id();
  const std::string trace = dir / "main-thread.trace";
  // Without -f: the main thread alone, whose id is the process's.
  run_command("strace -qq -p " + std::to_string(app->pid()) + " -e trace=fsync,fdatasync,sync_file_range,syncfs -o " +
              trace + " >/dev/null 2>&1 & sleep 1");
  choose(dir / "A/");
  EXPECT_EQ(report(), R"({"chosen":)" + js(dir / "A") + "}");
  {
    AppProcess second(ZORVA_TEST_APP_BINARY, {}, same_user, {dir / "B/b.txt"});
    EXPECT_EQ(report(), R"({"launched":1})");
    EXPECT_TRUE(second.wait(10s));
  }
  {
    std::unique_ptr<AppProcess> source;
    const std::string source_id = start_drag_source(source, {dir / "dropped.txt"});
    ASSERT_FALSE(source_id.empty()) << "the drag source never showed";
    drag(source_id, id);
    EXPECT_EQ(report(), R"({"dropped":[)" + js(dir / "dropped.txt") + R"(],"admitted":true})");
  }
  close();
  std::this_thread::sleep_for(300ms);  // strace writes its last lines as the process goes
  const std::string traced = exists(trace) ? read_text(trace) : "no trace";
  EXPECT_EQ(traced.find("sync"), std::string::npos) << traced;
  const std::string kept = read_text(state / "com.zorva.workspace/chosen-paths.json");
  EXPECT_NE(kept.find(dir / "B/b.txt"), std::string::npos) << "the launched file was not kept: " << kept;
  EXPECT_NE(kept.find(dir / "dropped.txt"), std::string::npos) << "the dropped file was not kept: " << kept;
  EXPECT_TRUE(exists(state / "com.zorva.workspace/window.json")) << "the window's state was not kept";
}

}  // namespace
}  // namespace zorva::test
