// At scale 2 on a screen smaller than the configured window in device
// pixels, the main window's frame, title bar included, lies on the screen:
// without a saved state, and with one too large for it or off it. The test
// has an X screen of 1600×1000 of its own, with a window manager so that a
// work area and frames exist, and a page that adds a menu bar on load.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

#include "support/temp_dir.h"
#include "window/window_fixture.h"

namespace zorva::test {
namespace {

using namespace std::chrono_literals;

// Xvfb on a display it finds free itself, and openbox on it; both ended with it.
class SmallScreen {
 public:
  SmallScreen() {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return;
    xvfb_ = start([&] {
      ::close(pipe_ends[0]);
      const std::string fd = std::to_string(pipe_ends[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
    });
    ::close(pipe_ends[1]);
    char number[16] = {};
    const ssize_t got = ::read(pipe_ends[0], number, sizeof number - 1);
    ::close(pipe_ends[0]);
    if (got <= 0) return;
    display_ = ":" + std::to_string(std::strtoul(number, nullptr, 10));
    openbox_ = start([&] {
      ::setenv("DISPLAY", display_.c_str(), 1);
      ::execlp("openbox", "openbox", static_cast<char*>(nullptr));
    });
    // The work area is there once the window manager is.
    for (int i = 0; i < 200 && on_it("xprop -root _NET_WORKAREA 2>/dev/null").find('=') == std::string::npos; ++i)
      std::this_thread::sleep_for(25ms);
  }
  ~SmallScreen() {
    for (pid_t pid : {openbox_, xvfb_}) {
      if (pid <= 0) continue;
      ::kill(-pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
  bool running() const {
    return !display_.empty() && on_it("xprop -root _NET_WORKAREA").find('=') != std::string::npos;
  }
  const std::string& display() const { return display_; }
  // A command's output, run against this screen.
  std::string on_it(const std::string& command) const { return run_command("DISPLAY=" + display_ + " " + command); }

 private:
  template <typename Exec>
  static pid_t start(Exec exec) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setpgid(0, 0);
      const int quiet = ::open("/dev/null", O_WRONLY);
      ::dup2(quiet, 1);
      ::dup2(quiet, 2);
      exec();
      std::_Exit(127);
    }
    return pid;
  }
  std::string display_;
  pid_t xvfb_ = -1, openbox_ = -1;
};

struct Frame {
  long left = 0, top = 0, right = 0, bottom = 0;  // right and bottom: one past the last pixel
};

std::vector<long> numbers(const std::string& text, const std::string& pattern) {
  std::smatch found;
  std::vector<long> out;
  if (!std::regex_search(text, found, std::regex(pattern))) return out;
  for (std::size_t i = 1; i < found.size(); ++i) out.push_back(std::stol(found[i].str()));
  return out;
}

struct WindowFitTest : WindowTest {
  SmallScreen screen;
  TempDir state;

  // The page sets a menu bar once it loads, as an app's page does: the
  // window, already fitted by then, grows by the bar's height.
  void run_app() {
    server->set_page(std::string(kAwaitMarkers) + R"(
      const menu = (command, args) => zorva.invoke('plugin:menu|' + command, args);
      const make = async (kind, options) => (await menu('new', { kind, options })).rid;
      const file = await make('Submenu', { text: 'File', items: [await make('MenuItem', { id: 'save', text: 'Save' })] });
      await menu('set_as_window_menu', { rid: await make('Menu', { items: [file] }) });
      report('up');)");
    const std::string display = screen.display();
    app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY, std::vector<std::string>{}, [this, display] {
      ::setenv("DISPLAY", display.c_str(), 1);
      ::setenv("GDK_SCALE", "2", 1);
      ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    });
  }
  std::string window_id() const {
    for (int i = 0; i < 400; ++i) {
      const std::string id = screen.on_it("xdotool search --onlyvisible --pid " + std::to_string(app->pid()) +
                                          " --name 'ZORVA Workspace' 2>/dev/null | head -n1");
      if (!id.empty()) return id;
      std::this_thread::sleep_for(50ms);
    }
    return {};
  }
  // The frame's edges in device pixels: the content where the server has
  // it, and the window manager's decorations around it.
  std::optional<Frame> frame(const std::string& id) const {
    const std::string info = screen.on_it("xwininfo -id " + id);
    const auto at = numbers(info, R"(Absolute upper-left X:\s+(-?\d+)[\s\S]*Absolute upper-left Y:\s+(-?\d+))");
    const auto size = numbers(info, R"(Width:\s+(\d+)[\s\S]*Height:\s+(\d+))");
    const auto extents =
        numbers(screen.on_it("xprop -id " + id + " _NET_FRAME_EXTENTS"), R"(= (\d+), (\d+), (\d+), (\d+))");
    if (at.size() != 2 || size.size() != 2 || extents.size() != 4) return std::nullopt;
    return Frame{at[0] - extents[0], at[1] - extents[2], at[0] + size[0] + extents[1], at[1] + size[1] + extents[3]};
  }
};

TEST_F(WindowFitTest, AtScaleTwoTheFrameIsOnTheScreenWithAndWithoutASavedState) {
  ASSERT_TRUE(screen.running()) << "Xvfb or openbox did not start (scripts/setup.sh --test installs them)";
  const auto work = numbers(screen.on_it("xprop -root _NET_WORKAREA"), R"(= (\d+), (\d+), (\d+), (\d+))");
  ASSERT_EQ(work.size(), 4u);
  const struct {
    const char* what;
    const char* saved;  // the state file; none for the first start
  } cases[] = {
      {"no saved state: the configured 1400×900", nullptr},
      {"saved larger than the screen, its right and bottom edges off it",
       R"({"width":1500,"height":1100,"x":900,"y":600,"maximized":false,"fullscreen":false,"zoom":1})"},
      {"saved off every monitor",
       R"({"width":700,"height":400,"x":5000,"y":-900,"maximized":false,"fullscreen":false,"zoom":1})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = state / "com.zorva.workspace/window.json";
    std::filesystem::remove(file);
    if (c.saved) {
      std::filesystem::create_directories(state / "com.zorva.workspace");
      write_text(file, c.saved);
    }
    run_app();
    ASSERT_EQ(report(), R"("up")");
    const std::string id = window_id();
    ASSERT_FALSE(id.empty()) << "no window";
    // The window manager and the app settle the frame; then it must be inside.
    std::optional<Frame> got;
    const auto inside = [&] {
      return got && got->left >= work[0] && got->top >= work[1] && got->right <= work[0] + work[2] &&
             got->bottom <= work[1] + work[3];
    };
    for (int i = 0; i < 100 && !inside(); ++i) {
      std::this_thread::sleep_for(50ms);
      got = frame(id);
    }
    ASSERT_TRUE(got) << "no geometry for the window";
    EXPECT_TRUE(inside()) << "frame " << got->left << "," << got->top << " to " << got->right << "," << got->bottom
                          << " on a work area of " << work[2] << "x" << work[3];
    app.reset();
  }
}

}  // namespace
}  // namespace zorva::test
