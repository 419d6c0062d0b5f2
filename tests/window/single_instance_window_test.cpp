// One app per user, in the real window: a second launch hands over to the
// running one and ends, and nothing another program does on the channel
// between them (a stale socket, a trickle, silence, another user's listener)
// stalls the window or stops the app.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "window/window_fixture.h"

namespace zorva::test {
namespace {

using namespace std::chrono_literals;

// One app per user: a second launch brings the running window forward (out
// of the minimized state here) and ends at once without a window of its own.
// A channel left by a run that crashed does not stand in the first one's way.
TEST_F(WindowTest, ASecondLaunchBringsTheRunningWindowForwardAndEnds) {
  TempDir runtime;
  ::chmod(runtime.path().c_str(), 0700);
  const std::string channel = runtime / "com.zorva.workspace.instance";
  {
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, channel.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(stale);  // bound, never listened on: what a crashed run leaves
  }
  const auto same_user = [&runtime] { ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1); };
  server->set_page("report('up');");
  app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY, std::vector<std::string>{}, same_user);
  ASSERT_EQ(report(), "\"up\"");
  const std::string window = app->window_id();
  const auto state = [&window] { return run_command("xprop -id " + window + " WM_STATE"); };
  run_command("xdotool windowminimize --sync " + window);
  ASSERT_NE(state().find("Iconic"), std::string::npos) << state();

  AppProcess second(ZORVA_TEST_APP_BINARY, {}, [&same_user] {
    same_user();
    ::setenv("DESKTOP_STARTUP_ID", "zorva-test-launch_TIME0", 1);
  });
  const auto ended = second.wait(std::chrono::seconds(10));
  ASSERT_TRUE(ended) << "the second launch did not end";
  EXPECT_EQ(ended->code, 0) << ended->output;
  for (int i = 0; i < 100 && state().find("Normal") == std::string::npos; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_NE(state().find("Normal"), std::string::npos) << state();
  EXPECT_FALSE(server->next_report(std::chrono::seconds(2))) << "the second launch showed a page";
}

// A local program that connects to the channel and trickles a byte at a
// time, with forty more that say nothing, freezes nothing: the page's calls
// keep answering while they hang on, and a real launch still gets through.
TEST_F(WindowTest, ConnectionsThatTrickleOrSayNothingNeverStallTheWindow) {
  TempDir runtime;
  ::chmod(runtime.path().c_str(), 0700);
  const std::string channel = runtime / "com.zorva.workspace.instance";
  const auto same_user = [&runtime] { ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1); };
  server->set_page(R"(
    await report('calling');
    let slowest = 0;
    const until = performance.now() + 6000;
    while (performance.now() < until) {
      const t = performance.now();
      await zorva.invoke('plugin:path|basename', { path: '/a/b' });
      slowest = Math.max(slowest, performance.now() - t);
      await new Promise((r) => setTimeout(r, 20));
    }
    report({ slowestUnder2s: slowest < 2000 });
  )");
  app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY, std::vector<std::string>{}, same_user);
  ASSERT_EQ(report(), "\"calling\"");
  // The other program: a real process of the same user.
  const pid_t other = ::fork();
  if (other == 0) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, channel.c_str(), sizeof address.sun_path - 1);
    std::vector<int> held;
    for (int i = 0; i < 41; ++i) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
      (void)::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      held.push_back(fd);
    }
    for (int i = 0; i < 25; ++i) {
      (void)!::send(held.back(), "x", 1, MSG_NOSIGNAL);
      std::this_thread::sleep_for(200ms);
    }
    std::_Exit(0);
  }
  std::this_thread::sleep_for(1s);
  AppProcess second(ZORVA_TEST_APP_BINARY, {}, same_user);
  const auto ended = second.wait(std::chrono::seconds(10));
  ASSERT_TRUE(ended) << "the second launch did not end";
  EXPECT_EQ(ended->code, 0) << ended->output;
  EXPECT_EQ(report(), R"({"slowestUnder2s":true})");
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
}

// A runtime folder open to everyone, where another user listens on the
// channel's name: the app does not hand itself over to that program and end,
// it runs, with its channel in a folder of its own.
TEST_F(WindowTest, AnotherUsersListenerInAnOpenRuntimeFolderDoesNotStopTheApp) {
  TempDir runtime;
  ::chmod(runtime.path().c_str(), 01777);
  const std::string channel = runtime / "com.zorva.workspace.instance";
  const pid_t listener = ::fork();
  if (listener == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(2);  // nobody
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, channel.c_str(), sizeof address.sun_path - 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) std::_Exit(3);
    for (;;) {
      const int peer = ::accept(fd, nullptr, nullptr);
      (void)!::send(peer, "ok", 2, MSG_NOSIGNAL);
      ::close(peer);
    }
  }
  for (int i = 0; i < 100 && !std::filesystem::exists(channel); ++i) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(std::filesystem::exists(channel));
  server->set_page("report('up');");
  app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY, std::vector<std::string>{},
                                     [&runtime] { ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1); });
  EXPECT_EQ(report(), "\"up\"");
  EXPECT_TRUE(std::filesystem::exists(runtime / "com.zorva.workspace/com.zorva.workspace.instance"));
  ::kill(listener, SIGKILL);
  ::waitpid(listener, nullptr, 0);
}

}  // namespace
}  // namespace zorva::test
