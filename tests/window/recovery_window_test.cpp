// The workspace is never lost or stuck: the markers in every document, and a
// page whose web process ends comes back in place (and the user decides when
// it ends again soon after).

#include <signal.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "window/window_fixture.h"

namespace zorva::test {
namespace {

using namespace std::chrono_literals;

// The parent of process `pid`, from /proc; 0 when it is gone.
pid_t parent_of(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  char state;
  pid_t parent = 0;
  rest >> state >> parent;
  return parent;
}

// The web process that renders the app's page (a descendant of the app).
pid_t web_process_of(pid_t app, pid_t other_than = 0) {
  for (int i = 0; i < 200; ++i) {
    std::istringstream pids(run_command("pgrep -x WebKitWebProces") /* the name as the kernel keeps it */);
    for (pid_t pid; pids >> pid;) {
      if (pid == other_than) continue;
      for (pid_t up = parent_of(pid); up > 1; up = parent_of(up))
        if (up == app) return pid;
    }
    std::this_thread::sleep_for(50ms);
  }
  return 0;
}

TEST_F(WindowTest, MarkersAreInEveryDocumentBeforeThePagesOwnScripts) {
  // A classic script at the top of the page runs before anything else of it.
  server->set_file("/", R"(<!doctype html><html><head><script>
    window.early = [window.__ZORVA_DESKTOP__, window.__ZORVA_NATIVE__, window.__ZORVA_PLATFORM__];
  </script></head><body><script type="module">
    import { isDesktop } from '/api/zorva.js';
    const loads = Number(sessionStorage.getItem('loads') || 0) + 1;
    sessionStorage.setItem('loads', String(loads));
    await fetch('/report', { method: 'POST', body: JSON.stringify({ loads, early: window.early, isDesktop: isDesktop() }) });
    if (loads === 1) location.reload();
    if (loads === 2) location.href = '/?again';
  </script></body></html>)");
  app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY);
  for (int loads = 1; loads <= 3; ++loads)
    EXPECT_EQ(report(), R"({"loads":)" + std::to_string(loads) + R"(,"early":[true,true,"zorva"],"isDesktop":true})");
}

TEST_F(WindowTest, APageWhoseProcessEndsComesBackAndTheUserDecidesTheSecondTime) {
  start(R"(
    report({ recovered: window.__ZORVA_RECOVERED_FROM__ ?? null, desktop: window.__ZORVA_DESKTOP__,
             answers: (await zorva.invoke('plugin:path|basename', { path: '/a/b.txt' })) });
  )");
  EXPECT_EQ(report(), R"({"recovered":null,"desktop":true,"answers":"b.txt"})");
  const pid_t first = web_process_of(app->pid());
  ASSERT_GT(first, 0);
  ::kill(first, SIGKILL);
  EXPECT_EQ(report(), R"({"recovered":"crashed","desktop":true,"answers":"b.txt"})") << "reloaded in place";

  // Again soon after: a native question, not a loop. Reload is its default.
  const pid_t second = web_process_of(app->pid(), first);
  ASSERT_GT(second, 0);
  ::kill(second, SIGKILL);
  std::string question;
  for (int i = 0; i < 200 && question.empty(); ++i) {
    question = run_command("xdotool search --onlyvisible --name '^The workspace stopped again$' | head -n1");
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(question.empty()) << "no question after the second end";
  EXPECT_FALSE(server->next_report(500ms)) << "reloaded before the user answered";
  run_command("xdotool windowactivate --sync " + question + " key --clearmodifiers Return");
  EXPECT_EQ(report(), R"({"recovered":"crashed","desktop":true,"answers":"b.txt"})");

  // And Quit ends the app.
  const pid_t third = web_process_of(app->pid(), second);
  ASSERT_GT(third, 0);
  ::kill(third, SIGKILL);
  question.clear();
  for (int i = 0; i < 200 && question.empty(); ++i) {
    question = run_command("xdotool search --onlyvisible --name '^The workspace stopped again$' | head -n1");
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(question.empty());
  run_command("xdotool windowactivate --sync " + question + " key --clearmodifiers alt+q");
  const auto ended = app->wait(10s);
  ASSERT_TRUE(ended) << "the app did not quit";
  EXPECT_EQ(ended->code, 0);
}

}  // namespace
}  // namespace zorva::test
