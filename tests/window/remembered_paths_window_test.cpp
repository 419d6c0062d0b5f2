// What the user chose comes back at the next start without a dialog, over
// real runs of the app sharing one state folder; a folder replaced, or
// swapped for a link, between the runs is refused and forgotten, and the
// page can take a choice back.

#include <stdlib.h>
#include <unistd.h>

#include "support/temp_dir.h"
#include "window/chooser_keys.h"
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
  EXPECT_EQ(report(), R"({"A":)" + forbidden("A") + R"(,"B":)" + forbidden("B") +
                          R"(,"remembered":[]})");
  close();
}

}  // namespace
}  // namespace zorva::test
