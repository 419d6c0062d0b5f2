// One app per user: the channel a second launch hands over on, against
// local programs that trickle, say nothing, or listen in the app's place.

#include "shell/linux/single_instance.h"

#include <glib.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "common/unique_fd.h"
#include "support/temp_dir.h"

namespace zorva::shell::linux {
namespace {

using namespace std::chrono_literals;

void run_pending() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// A connection to the channel, the app's loop turning meanwhile so that a
// full backlog empties.
UniqueFd connect_to(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  for (int tries = 0; tries < 200; ++tries) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    run_pending();
    std::this_thread::sleep_for(5ms);
  }
  return UniqueFd();
}

// A second launch as a real process: 0 when it found the app and handed over.
pid_t launch(const std::vector<std::string>& folders, const std::string& token, const std::string& lines = "") {
  const pid_t child = ::fork();
  if (child == 0) std::_Exit(claim_single_instance(folders, "test.app", {token, lines}) ? 1 : 0);
  return child;
}

// Forty connections that say nothing and one that trickles a byte at a time
// with no line end: a real launch among them still gets through at once,
// and none of them holds the loop.
TEST(SingleInstance, SilentAndTricklingConnectionsHoldNothingUp) {
  test::TempDir folder;
  ::chmod(folder.path().c_str(), 0700);
  auto first = claim_single_instance({folder.path()}, "test.app", {});
  ASSERT_TRUE(first);
  std::vector<std::string> tokens, launches;
  first->listen([&](const Handover& handover) {
    tokens.push_back(handover.token);
    launches.push_back(handover.launch);
  });
  const std::string channel = folder / "test.app.instance";
  std::vector<UniqueFd> silent;
  for (int i = 0; i < 40; ++i) silent.push_back(connect_to(channel));
  // (Only the last few are still held by the app: the rest were let go.)
  UniqueFd trickle = connect_to(channel);
  ASSERT_TRUE(trickle);
  const std::string lines = "p/home/u/notes%0Aand%20more\nuzorva-workspace:open\n";
  const pid_t second = launch({folder.path()}, "second-token", lines);
  const auto start = std::chrono::steady_clock::now();
  auto longest = std::chrono::steady_clock::duration::zero();
  int status = -1;
  while (std::chrono::steady_clock::now() - start < 5s) {
    (void)::send(trickle.get(), "x", 1, MSG_NOSIGNAL);
    const auto before = std::chrono::steady_clock::now();
    run_pending();
    longest = std::max(longest, std::chrono::steady_clock::now() - before);
    if (status == -1 && ::waitpid(second, &status, WNOHANG) != second) status = -1;
    if (status != -1 && !tokens.empty()) break;
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(tokens, std::vector<std::string>{"second-token"});
  EXPECT_EQ(launches, std::vector<std::string>{lines}) << "what it was asked to open came with it";
  ASSERT_NE(status, -1) << "the second launch never ended";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second launch did not hand over";
  EXPECT_LT(longest, 1s) << "a connection held the loop";
}

// Another user listening on the channel's name is handed nothing: this
// launch runs, on a channel of its own.
TEST(SingleInstance, AListenerOfAnotherUserIsHandedNothing) {
  test::TempDir folder;
  ::chmod(folder.path().c_str(), 0700);
  const std::string channel = folder / "test.app.instance";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t listener = ::fork();
  if (listener == 0) {
    // Bound here, then listening as nobody: its peers see nobody's credentials.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, channel.c_str(), sizeof address.sun_path - 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::_Exit(2);
    if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0 || ::listen(fd, 8) != 0) std::_Exit(3);
    (void)!::write(ready[1], "r", 1);
    for (;;) ::close(::accept(fd, nullptr, nullptr));
  }
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  auto claimed = claim_single_instance({folder.path()}, "test.app", {"token", ""});
  ::kill(listener, SIGKILL);
  ::waitpid(listener, nullptr, 0);
  EXPECT_TRUE(claimed) << "handed over to another user's program";
  // And the channel is this app's now: a launch of the same user finds it.
  std::vector<std::string> tokens;
  claimed->listen([&](const Handover& handover) { tokens.push_back(handover.token); });
  const pid_t second = launch({folder.path()}, "mine");
  int status = -1;
  for (int i = 0; i < 250 && (tokens.empty() || status == -1); ++i) {
    run_pending();
    if (status == -1 && ::waitpid(second, &status, WNOHANG) != second) status = -1;
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(tokens, std::vector<std::string>{"mine"});
}

// A folder open to others is passed over for the next; a file in the
// channel's place is left as it is, and the app runs without a channel.
TEST(SingleInstance, OnlyAPrivateFolderHoldsTheChannelAndNothingElseIsRemoved) {
  test::TempDir open, own;
  ::chmod(open.path().c_str(), 01777);
  ::rmdir(own.path().c_str());  // made by the claim, 0700
  auto claimed = claim_single_instance({open.path(), own.path()}, "test.app", {});
  ASSERT_TRUE(claimed);
  struct stat info {};
  EXPECT_EQ(::lstat((open / "test.app.instance").c_str(), &info), -1) << "the channel went into a folder open to all";
  ASSERT_EQ(::lstat((own / "test.app.instance").c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(::lstat(own.path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  claimed.reset();

  test::TempDir folder;
  ::chmod(folder.path().c_str(), 0700);
  test::write_text(folder / "test.app.instance", "someone's notes");
  EXPECT_TRUE(claim_single_instance({folder.path()}, "test.app", {}));
  EXPECT_EQ(test::read_text(folder / "test.app.instance"), "someone's notes");
}

}  // namespace
}  // namespace zorva::shell::linux
