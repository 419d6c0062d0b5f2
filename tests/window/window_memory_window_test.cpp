// The main window comes back as the user left it: size, place (X11),
// maximised, and the page's zoom, over real runs of the app sharing one state
// folder; a state file that cannot be read means the defaults, said once.

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "support/temp_dir.h"
#include "window/window_fixture.h"

namespace zorva::test {
namespace {

using namespace std::chrono_literals;

// Reports the window as the window service sees it once it has the focus,
// then maximises it when the test serves /maximize, and reports again.
constexpr const char* kReportWindow = R"(
  const w = (command) => zorva.invoke('plugin:window|' + command);
  const pause = (ms = 25) => new Promise((r) => setTimeout(r, ms));
  for (let i = 0; i < 200 && !(await w('is_focused')); ++i) await pause();
  await pause(500);  // the window manager has placed it
  const state = async () => {
    const inner = await w('inner_size');
    return { inner, at: await w('outer_position'), maximized: await w('is_maximized'),
             zoom: Math.round(inner.width / innerWidth * 100) / 100 };
  };
  report(await state());
  while ((await fetch('/maximize')).status !== 200) await pause();
  const was = await w('is_maximized');
  await w('internal_toggle_maximize');
  for (let i = 0; i < 200 && (await w('is_maximized')) === was; ++i) await pause();
  await pause(500);
  report(await state());
)";

struct WindowMemoryTest : WindowTest {
  TempDir state;
  void run_app() {
    server->set_page(std::string(kAwaitMarkers) + kReportWindow);
    app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY, std::vector<std::string>{},
                                       [this] { ::setenv("XDG_STATE_HOME", state.path().c_str(), 1); });
  }
  // Closes the window as a user does; the app's output.
  std::string close() {
    run_command("xdotool windowactivate --sync " + app->window_id() + " key --clearmodifiers alt+F4");
    const auto ended = app->wait(10s);
    EXPECT_TRUE(ended) << "the app ended with its window";
    app.reset();
    return ended ? ended->output : "";
  }
  std::string file() const { return state / "com.zorva.workspace/window.json"; }
  // The configured size, not maximised, no zoom (wherever the window manager put it).
  static void expect_defaults(const std::string& reported) {
    EXPECT_TRUE(reported.starts_with(R"({"inner":{"width":1400,"height":900},)")) << reported;
    EXPECT_TRUE(reported.ends_with(R"("maximized":false,"zoom":1})")) << reported;
  }
};

TEST_F(WindowMemoryTest, SizePlaceZoomAndMaximisedComeBackAtTheNextStart) {
  run_app();  // the first start: the configured size
  expect_defaults(report());
  const std::string id = app->window_id();
  run_command("xdotool windowactivate --sync " + id + "; xdotool key --clearmodifiers ctrl+equal");
  run_command("xdotool windowsize --sync " + id + " 1100 700; xdotool windowmove --sync " + id + " 120 80");
  std::this_thread::sleep_for(500ms);
  close();
  struct stat info{};
  ASSERT_EQ(::stat(file().c_str(), &info), 0) << "the state is kept";
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  run_app();
  EXPECT_EQ(report(), R"({"inner":{"width":1100,"height":700},"at":{"x":120,"y":80},"maximized":false,"zoom":1.1})");
  server->set_file("/maximize", "");
  const std::string maximized = report();
  EXPECT_NE(maximized.find(R"("maximized":true)"), std::string::npos) << maximized;
  close();

  run_app();  // maximised again; un-maximised, the size it had before (the window manager places it)
  EXPECT_EQ(report(), maximized);
  const std::string restored = report();
  EXPECT_TRUE(restored.starts_with(R"({"inner":{"width":1100,"height":700},)")) << restored;
  EXPECT_TRUE(restored.ends_with(R"("maximized":false,"zoom":1.1})")) << restored;
  close();
}

TEST_F(WindowMemoryTest, AStateThatCannotBeReadMeansTheDefaultsSaidOnce) {
  std::filesystem::create_directories(state / "com.zorva.workspace");
  for (const char* bad : {"{\"width\":", "{\"width\":0,\"height\":0}"}) {
    SCOPED_TRACE(bad);
    std::ofstream(file()) << bad;
    run_app();
    expect_defaults(report());
    const std::string output = close();
    EXPECT_NE(output.find("the window's state from the last run (" + file() + ") cannot be read"), std::string::npos)
        << output;
  }
}

}  // namespace
}  // namespace zorva::test
