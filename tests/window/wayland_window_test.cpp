// The app under a Wayland compositor (weston's headless backend, its own
// socket): the page loads with its markers, commands answer, the window has
// its size, what no Wayland client can know (positions) fails with the text
// that says so, and a second launch goes to the running app.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/temp_dir.h"
#include "window/window_fixture.h"

namespace zorva::test {
namespace {

using namespace std::chrono_literals;

// A headless weston of this test's own, ended with it.
class Weston {
 public:
  Weston() {
    std::string folder = temp_base() + "/zorva-wayland-XXXXXX";
    if (!::mkdtemp(folder.data())) return;
    folder_ = folder;
    ::chmod(folder_.c_str(), 0700);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
      ::unsetenv("DISPLAY");
      const std::string log = "--log=" + folder_ + "/weston.log";
      const std::string socket = std::string("--socket=") + kSocket;
      ::execlp("weston", "weston", "--backend=headless-backend.so", socket.c_str(), "--width=1920", "--height=1080",
               "--idle-time=0", log.c_str(), static_cast<char*>(nullptr));
      std::_Exit(127);
    }
    for (int i = 0; i < 200 && !std::filesystem::exists(socket()); ++i) std::this_thread::sleep_for(25ms);
  }
  ~Weston() {
    if (pid_ > 0) {
      ::kill(-pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  static constexpr const char* kSocket = "wayland-zorva";
  const std::string& folder() const { return folder_; }
  std::string socket() const { return folder_ + "/" + kSocket; }
  bool running() const { return pid_ > 0 && std::filesystem::exists(socket()); }

 private:
  std::string folder_;
  pid_t pid_ = -1;
};

TEST_F(WindowTest, UnderWaylandThePageLoadsCommandsAnswerAndPositionsFailWithTheirText) {
  Weston weston;
  ASSERT_TRUE(weston.running()) << "weston did not start (is it installed? scripts/setup.sh --test)";
  TempDir dir;
  write_text(dir / "handed.txt", "");
  server->set_page(std::string(kAwaitMarkers) + "const handed = " + js(dir / "handed.txt") + R"(;
    const w = (command) => zorva.invoke('plugin:window|' + command).catch((e) => ({ failed: e }));
    report({
      markers: [window.__ZORVA_DESKTOP__, window.__ZORVA_NATIVE__, window.__ZORVA_PLATFORM__],
      url: await zorva.invoke('get_file_url', { path: '/' }),
      inner_size: await w('inner_size'),
      outer_size_known: typeof (await w('outer_size')).width,
      inner_position: await w('inner_position'),
      outer_position: await w('outer_position'),
      cursor_position: await w('cursor_position'),
      drag_without_press: await zorva.invoke('plugin:drag|start_drag', { paths: [handed] }).catch((e) => ({ failed: e })),
    });
  )");
  // The compositor's socket is named in the runtime folder, as a session has
  // it (the engine's sandboxed web process finds it only there); with no
  // DISPLAY the toolkit has no way but Wayland.
  const std::string folder = weston.folder();
  const auto on_wayland = [folder] {
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    ::setenv("WAYLAND_DISPLAY", Weston::kSocket, 1);
    ::setenv("GDK_BACKEND", "wayland", 1);
  };
  app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY, std::vector<std::string>{"DISPLAY"}, on_wayland,
                                     std::vector<std::string>{dir / "handed.txt"});
  const std::string none = R"({"failed":"window and pointer positions are not available on this display server"})";
  const std::string no_press =
      R"({"failed":"a drag starts only while the user holds a pointer button down over the window, one drag for each press"})";
  EXPECT_EQ(report(), R"({"markers":[true,true,"zorva"],"url":"file:///",)"
                      R"("inner_size":{"width":1400,"height":900},"outer_size_known":"number",)"
                      R"("inner_position":)" +
                          none + R"(,"outer_position":)" + none + R"(,"cursor_position":)" + none +
                          R"(,"drag_without_press":)" + no_press + "}");

  // A second launch hands its activation token to the running app and ends.
  AppProcess second(ZORVA_TEST_APP_BINARY, {"DISPLAY"}, [&on_wayland] {
    on_wayland();
    ::setenv("XDG_ACTIVATION_TOKEN", "zorva-test-token", 1);
  });
  const auto ended = second.wait(10s);
  ASSERT_TRUE(ended) << "the second launch did not end";
  EXPECT_EQ(ended->code, 0) << ended->output;
  EXPECT_FALSE(server->next_report(2s)) << "the second launch showed a page";
  EXPECT_FALSE(app->wait(0ms)) << "the running app ended";
}

}  // namespace
}  // namespace zorva::test
