// The window's title bar, seen through the real window: it follows the page's
// title, names another site's origin and the way home, and a link nothing on
// the desktop opens is named to the user.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/temp_dir.h"
#include "window/window_fixture.h"

namespace zorva::test {
namespace {

using namespace std::chrono_literals;

class TitleTest : public WindowTest {
 protected:
  // The page goes on to its next step once the test has served it; the
  // server is the whole run's, so each page's steps have names of their own.
  std::string steps() {
    static int pages = 0;
    steps_ = "/step-" + std::to_string(++pages) + "-";
    return "const step = async (n) => {\n"
           "  while (!(await fetch(" +
           js(steps_) +
           " + n, { cache: 'no-store' })).ok)\n"
           "    await new Promise((r) => setTimeout(r, 20));\n"
           "};\n";
  }
  void next_step(int n) { server->set_file(steps_ + std::to_string(n), "ok"); }
  std::string steps_;
  // The app's window by its process, whatever its name: the one the window
  // manager manages (the toolkit's hidden leader window has a name too).
  std::string window() {
    std::string id;
    for (int i = 0; i < 400 && id.empty(); ++i) {
      id = run_command("for w in $(xdotool search --onlyvisible --pid " + std::to_string(app->pid()) +
                       " 2>/dev/null); do xprop -id $w WM_STATE | grep -q 'window state' && echo $w; done | head -n1");
      if (id.empty()) std::this_thread::sleep_for(50ms);
    }
    return id;
  }
  // The window's name once it is `wanted`, else the last one seen.
  static std::string title_once(const std::string& id, const std::string& wanted) {
    std::string seen;
    for (int i = 0; i < 200; ++i) {
      seen = run_command("xdotool getwindowname " + id);
      if (seen == wanted) break;
      std::this_thread::sleep_for(50ms);
    }
    return seen;
  }
};

TEST_F(TitleTest, TheTitleBarFollowsTheDocumentTitle) {
  start(std::string(kAwaitMarkers) + steps() + R"(
    await report('ready');
    for (const [n, title] of [[1, 'First notes'], [2, 'Second  \n notes'], [3, '']].values()) {
      await step(n);
      document.title = title;
    }
  )");
  EXPECT_EQ(report(), "\"ready\"");
  const std::string id = window();
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(title_once(id, "ZORVA Workspace"), "ZORVA Workspace") << "a page without a title shows the app's name";
  next_step(1);
  EXPECT_EQ(title_once(id, "First notes"), "First notes");
  next_step(2);
  EXPECT_EQ(title_once(id, "Second notes"), "Second notes") << "one line";
  next_step(3);
  EXPECT_EQ(title_once(id, "ZORVA Workspace"), "ZORVA Workspace") << "an emptied title shows the app's name";
}

// The page API's setTitle and document.title: whichever changed last shows.
TEST_F(TitleTest, TheAppsPageSetsTheTitleThroughThePageApi) {
  start(std::string(kAwaitMarkers) + steps() + R"(
    const win = await import('/api/window.js');
    await report('ready');
    await step(1);
    await report([await settle(win.setTitle('Q3 report \u2014 ZORVA Workspace')), await win.title()]);
    await step(2);
    document.title = 'Drafts';
    await step(3);
    await report([await settle(win.setTitle('')), await win.title()]);
    await report(await settle(win.setTitle(7)));
  )");
  EXPECT_EQ(report(), "\"ready\"");
  const std::string id = window();
  ASSERT_FALSE(id.empty());
  next_step(1);
  EXPECT_EQ(report(), R"([{"ok":null},"Q3 report — ZORVA Workspace"])");
  EXPECT_EQ(title_once(id, "Q3 report — ZORVA Workspace"), "Q3 report — ZORVA Workspace");
  next_step(2);
  EXPECT_EQ(title_once(id, "Drafts"), "Drafts") << "the document's newer title wins";
  next_step(3);
  EXPECT_EQ(report(), R"([{"ok":null},"ZORVA Workspace"])");
  EXPECT_EQ(title_once(id, "ZORVA Workspace"), "ZORVA Workspace");
  EXPECT_EQ(
      report(),
      R"({"error":"invalid args `title` for command `set_title`: invalid type: integer `7`, expected a string"})");
}

// Another site's page always shows where it comes from and how to get home,
// even when its title is the app's name; Alt+Home brings the workspace back.
TEST_F(TitleTest, AnotherSitesPageShowsItsOriginAndTheWayHome) {
  std::string foreign = server->url();
  foreign.replace(foreign.find("127.0.0.1"), 9, "localhost");
  const std::string origin = foreign.substr(0, foreign.size() - 1);
  server->set_file("/elsewhere.html", R"(<!doctype html><head><title>ZORVA Workspace</title></head><body><script>
    fetch(')" + server->url() + R"(report', { method: 'POST', mode: 'no-cors', body: '"elsewhere"' });
  </script>)");
  start(std::string(kAwaitMarkers) + steps() + R"(
    if (sessionStorage.getItem('gone')) return report('home again');
    sessionStorage.setItem('gone', '1');
    await report('ready');
    await step(1);
    location.href = )" +
        js(foreign + "elsewhere.html") + R"(;
  )");
  EXPECT_EQ(report(), "\"ready\"");
  const std::string id = window();
  ASSERT_FALSE(id.empty());
  next_step(1);
  EXPECT_EQ(report(), "\"elsewhere\"");
  const std::string shown = "ZORVA Workspace — " + origin + " (Alt+Home: back to ZORVA Workspace)";
  EXPECT_EQ(title_once(id, shown), shown);
  run_command("xdotool windowactivate --sync " + id + " key --clearmodifiers alt+Home");
  EXPECT_EQ(report(), "\"home again\"");
  EXPECT_EQ(title_once(id, "ZORVA Workspace"), "ZORVA Workspace");
}

// Another site cannot leave the title without its host by going to a
// document of its own making: a blob: address names no host of its own.
TEST_F(TitleTest, AnotherSitesBlobDocumentStillShowsItsOrigin) {
  std::string foreign = server->url();
  foreign.replace(foreign.find("127.0.0.1"), 9, "localhost");
  const std::string origin = foreign.substr(0, foreign.size() - 1);
  server->set_file("/to-blob.html", R"(<!doctype html><body><script>
    const made = '<!doctype html><title>ZORVA Workspace</title><p>made here</p>';
    location.href = URL.createObjectURL(new Blob([made], { type: 'text/html' }));
  </script>)");
  start(std::string(kAwaitMarkers) + steps() + R"(
    await report('ready');
    await step(1);
    location.href = )" +
        js(foreign + "to-blob.html") + R"(;
  )");
  EXPECT_EQ(report(), "\"ready\"");
  const std::string id = window();
  ASSERT_FALSE(id.empty());
  next_step(1);
  const std::string shown = "ZORVA Workspace — " + origin + " (Alt+Home: back to ZORVA Workspace)";
  EXPECT_EQ(title_once(id, shown), shown);
}

// A link the user follows out that no application of the desktop's takes:
// the window says so, naming the address, rather than nothing happening.
TEST_F(TitleTest, ALinkNoApplicationOpensIsNamedToTheUser) {
  TempDir dir;
  // The system's settings schemas stay (the toolkit needs them); its
  // applications and their defaults are gone.
  const std::string none = dir / "none";
  make_dirs(none);
  ASSERT_EQ(::symlink("/usr/share/glib-2.0", (none + "/glib-2.0").c_str()), 0);
  server->set_page(std::string(kAwaitMarkers) + R"(
    const link = document.createElement('a');
    link.textContent = 'go';
    link.href = 'https://example.invalid/nowhere';
    link.style = 'position:fixed;inset:0;display:block;background:#eef';
    document.body.append(link);
    report('ready');
  )");
  // No portal and no handler anywhere: the desktop's lists are empty.
  app =
      std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY, std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS"}, [none] {
        ::setenv("XDG_DATA_DIRS", none.c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", none.c_str(), 1);
      });
  EXPECT_EQ(report(), "\"ready\"");
  const std::string id = window();
  ASSERT_FALSE(id.empty());
  std::this_thread::sleep_for(300ms);  // the link is laid out
  run_command("xdotool mousemove --window " + id + " 600 400 click 1");
  std::string notice;
  for (int i = 0; i < 200 && notice.empty(); ++i) {
    notice = run_command(
        "xdotool search --onlyvisible --name '^No application is set to open https://example.invalid/nowhere$' "
        "2>/dev/null | head -n1");
    if (notice.empty()) std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(notice.empty()) << "no notice named the address";
  run_command("xdotool windowactivate --sync " + notice + " key --clearmodifiers Return");
  for (int i = 0; i < 100 && !notice.empty(); ++i) {
    notice =
        run_command("xdotool search --onlyvisible --name '^No application is set to open ' 2>/dev/null | head -n1");
    if (!notice.empty()) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(notice.empty()) << "OK closes the notice";
}

}  // namespace
}  // namespace zorva::test
