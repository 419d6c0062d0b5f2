// The workspace is never lost or stuck: the markers in every document, a
// page whose web process ends comes back in place (and the user decides when
// it ends again soon after, or when it hangs), and a start address that does
// not answer yet is tried again until it does.

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/temp_dir.h"
#include "window/window_fixture.h"

namespace zorva::test {
namespace {

using namespace std::chrono_literals;

// Ends every web process of the app: the page's, and any other it has
// started meanwhile (one kept warm for the next load, say).
void end_web_processes(pid_t app) {
  std::istringstream pids(run_command("pgrep -x WebKitWebProces"));
  for (pid_t pid; pids >> pid;)
    for (pid_t up = parent_of(pid); up > 1; up = parent_of(up))
      if (up == app) ::kill(pid, SIGKILL);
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

// The question about a page that does not answer, if it is up.
std::string hung_question_up() {
  return run_command("xdotool search --onlyvisible --name '^The page is not responding$' | head -n1");
}

// The question once it comes up, empty if it does not; the user presses keys
// meanwhile (the engine finds the page unresponsive when a key it is sent
// goes unanswered).
std::string hung_question(const std::string& window, std::chrono::seconds deadline = 40s) {
  for (auto until = std::chrono::steady_clock::now() + deadline; std::chrono::steady_clock::now() < until;) {
    if (std::string question = hung_question_up(); !question.empty()) return question;
    run_command("xdotool windowactivate --sync " + window + " key --clearmodifiers shift");
    std::this_thread::sleep_for(250ms);
  }
  return {};
}

// The page's first document spins for ever, the next ones report and answer.
constexpr const char* kSpinsOnFirstLoad = R"(
    const loads = Number(sessionStorage.getItem('loads') || 0) + 1;
    sessionStorage.setItem('loads', String(loads));
    const recovered = window.__ZORVA_RECOVERED_FROM__ ?? null;
    if (loads > 1) return report({ loads, recovered, answers: await zorva.invoke('plugin:path|basename', { path: '/a/b' }) });
    await report('spinning');
    setTimeout(() => { while (true) {} }, 0);
  )";

TEST_F(WindowTest, AHungPageIsLeftToTheUserWhoMayWaitOrReload) {
  start(kSpinsOnFirstLoad);
  const std::string window = app->window_id();
  EXPECT_EQ(report(), "\"spinning\"");
  const pid_t spinning = web_process_of(app->pid());
  std::string question = hung_question(window);
  ASSERT_FALSE(question.empty()) << "no question about the page that does not answer";

  // Wait (the default) leaves the page be; it is asked about again while it still spins.
  run_command("xdotool windowactivate --sync " + question + " key --clearmodifiers Return");
  for (int i = 0; i < 100 && !hung_question_up().empty(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(hung_question_up(), "") << "Wait did not close the question";
  EXPECT_FALSE(server->next_report(500ms)) << "reloaded though the user chose to wait";
  question = hung_question(window);
  ASSERT_FALSE(question.empty()) << "not asked again while the page still spins";

  // Reload ends the spinning process and brings the page back at once, with no crash question.
  run_command("xdotool windowactivate --sync " + question + " key --clearmodifiers alt+r");
  EXPECT_EQ(report(), R"({"loads":2,"recovered":"ended","answers":"b"})");
  EXPECT_EQ(run_command("xdotool search --name '^The workspace stopped again$'"), "");

  // The user's end is no crash: one right after it still reloads in place, unasked.
  const pid_t fresh = web_process_of(app->pid(), spinning);
  ASSERT_GT(fresh, 0);
  ::kill(fresh, SIGKILL);
  EXPECT_EQ(report(), R"({"loads":3,"recovered":"crashed","answers":"b"})");
  EXPECT_EQ(run_command("xdotool search --name '^The workspace stopped again$'"), "");
}

// A page that only stopped answering for a while: its question goes away by
// itself once it answers again, and the same document carries on.
TEST_F(WindowTest, TheQuestionAboutAPageThatDoesNotRespondGoesOnceItAnswersAgain) {
  start(std::string(kAwaitMarkers) + R"(
    if (sessionStorage.getItem('loaded')) return report('reloaded');
    sessionStorage.setItem('loaded', '1');
    await report('spinning');
    // Long enough for the engine to notice and the app to ask.
    setTimeout(() => { for (const until = Date.now() + 14000; Date.now() < until;) {} report('answering'); }, 0);
  )");
  const std::string window = app->window_id();
  EXPECT_EQ(report(), "\"spinning\"");
  ASSERT_FALSE(hung_question(window).empty()) << "no question about the page that does not answer";
  EXPECT_EQ(report(), "\"answering\"");
  for (int i = 0; i < 200 && !hung_question_up().empty(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(hung_question_up(), "") << "the question stayed up after the page answered again";
  EXPECT_FALSE(server->next_report(1s)) << "the page was reloaded";
}

// The desktop's handler for web and mail addresses, as a test mimeapps.list
// names it: it writes each address it is given to `log`.
void install_recording_handler(const std::string& log) {
  const std::string data = std::getenv("XDG_DATA_HOME"), config = std::getenv("XDG_CONFIG_HOME");
  make_dirs(data + "/applications");
  make_dirs(config);
  const std::string script = data + "/record-address.sh";
  write_text(script, "#!/bin/sh\necho \"$1\" >> '" + log + "'\n");
  ::chmod(script.c_str(), 0755);
  write_text(data + "/applications/recorder.desktop",
             "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + script +
                 " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n");
  const std::string defaults =
      "[Default Applications]\nx-scheme-handler/http=recorder.desktop\n"
      "x-scheme-handler/https=recorder.desktop\nx-scheme-handler/mailto=recorder.desktop\n";
  write_text(config + "/mimeapps.list", defaults);
}

// A page whose service worker serves its module script. After the page's
// process ends, the worker holds that script for ever when /mode says
// "hold" (as a worker left in a bad state would): the reloaded page shows
// its markup and never runs.
void serve_worker_page(TestServer& server) {
  server.set_file("/", R"(<!doctype html><html><head><meta charset="utf-8"></head><body>
<script type="module" src="/main.js"></script></body></html>)");
  server.set_file("/main.js", R"(
    const report = (value) => fetch('/report', { method: 'POST', body: JSON.stringify(value) });
    if (!sessionStorage.getItem('registered')) {
      sessionStorage.setItem('registered', '1');
      await navigator.serviceWorker.register('/worker.js');
      await navigator.serviceWorker.ready;
      location.reload();  // from now on the worker serves this script
    } else {
      await report({ recovered: window.__ZORVA_RECOVERED_FROM__ ?? null, byWorker: !!navigator.serviceWorker.controller });
    }
  )");
  server.set_file("/worker.js", R"(
    self.addEventListener('install', () => self.skipWaiting());
    self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));
    self.addEventListener('fetch', (event) => {
      if (!event.request.url.endsWith('/main.js')) return;
      event.respondWith(fetch('/mode', { cache: 'no-store' }).then((answer) => answer.text()).then((mode) =>
        mode === 'hold' ? new Promise(() => {}) : fetch(event.request)));
    });
  )");
  server.set_file("/mode", "serve");
}

// The window once its title reads `title`, empty if it does not in time.
std::string window_titled(const std::string& title, std::chrono::seconds deadline = 40s) {
  for (auto until = std::chrono::steady_clock::now() + deadline; std::chrono::steady_clock::now() < until;) {
    if (std::string id = run_command("xdotool search --onlyvisible --name '^" + title + "$' | head -n1"); !id.empty())
      return id;
    std::this_thread::sleep_for(100ms);
  }
  return {};
}

TEST_F(WindowTest, APageWhoseWorkerHoldsItsScriptAfterAnEndIsLoadedPastTheWorker) {
  serve_worker_page(*server);
  app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY);
  EXPECT_EQ(report(), R"({"recovered":null,"byWorker":true})");
  server->set_file("/mode", "hold");
  ::kill(web_process_of(app->pid()), SIGKILL);
  // Reloaded, its script held by the worker; then once more past every cache.
  EXPECT_EQ(report(), R"({"recovered":"crashed","byWorker":false})");
}

TEST_F(WindowTest, APageThatStillDoesNotRunGetsTheWindowsOwnPageWithReloadAndQuit) {
  serve_worker_page(*server);
  app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY);
  EXPECT_EQ(report(), R"({"recovered":null,"byWorker":true})");
  // The worker holds the script, and so does the server.
  const auto hold = [this] {
    server->set_file("/mode", "hold");
    server->set_raw("/main.js", "HTTP/1.1 200 OK\r\nContent-Type: text/javascript\r\nContent-Length: 0\r\n\r\n", 90s);
  };
  const auto serve = [this] {
    server->clear_raw("/main.js");
    server->set_file("/mode", "serve");
  };
  hold();
  end_web_processes(app->pid());
  std::string lost = window_titled("The workspace did not come back");
  ASSERT_FALSE(lost.empty()) << "no page of the window's own";
  EXPECT_FALSE(server->next_report(0ms));
  // Reload (its first button) loads the page anew, which is told what it
  // came back from, without the worker that held it.
  serve();
  run_command("xdotool windowactivate --sync " + lost + " key --clearmodifiers Return");
  EXPECT_EQ(report(), R"({"recovered":"crashed","byWorker":false})");

  // Quit ends the app. Ended again this soon, the user is asked first; the
  // page brought back by their Reload is held again.
  hold();
  ASSERT_GT(web_process_of(app->pid()), 0);
  end_web_processes(app->pid());
  const std::string question = window_titled("The workspace stopped again");
  ASSERT_FALSE(question.empty());
  run_command("xdotool windowactivate --sync " + question + " key --clearmodifiers Return");
  lost = window_titled("The workspace did not come back");
  ASSERT_FALSE(lost.empty());
  run_command("xdotool windowactivate --sync " + lost + " key --clearmodifiers Tab Return");
  const auto ended = app->wait(10s);
  ASSERT_TRUE(ended) << "the app did not quit";
  EXPECT_EQ(ended->code, 0);
  EXPECT_NE(ended->output.find("past every cache"), std::string::npos) << ended->output;
}

TEST_F(WindowTest, LinksOutGoToTheDesktopAndTheWorkspaceStays) {
  TempDir dir;
  const std::string log = dir / "opened.txt";
  std::string foreign = server->url();
  foreign.replace(foreign.find("127.0.0.1"), 9, "localhost");
  server->set_file("/foreign.html", R"(<!doctype html><body><script>
    fetch(')" + server->url() + R"(report', { method: 'POST', mode: 'no-cors', body: '"foreign"' });
  </script>)");
  server->set_page(std::string(kAwaitMarkers) + "const foreign = " + js(foreign + "foreign.html") + R"(;
    // Back once by the keys, then once more by the mouse's back button.
    const back = async () => {
      const times = Number(sessionStorage.getItem('left'));
      await report('back ' + times);
      if (times === 1) { sessionStorage.setItem('left', '2'); location.href = foreign; }
    };
    addEventListener('pageshow', (e) => { if (e.persisted) back(); });
    if (sessionStorage.getItem('left')) return back();
    const link = document.createElement('a');
    link.textContent = 'go';
    link.style = 'position:fixed;inset:0;display:block;background:#eef';
    document.body.append(link);
    const clicked = () => new Promise((resolve) => document.addEventListener('click', resolve, { once: true }));
    const steps = [{ href: 'https://example.invalid/page' }, { href: 'mailto:someone@example.invalid' },
                   { href: 'https://example.invalid/blank', target: '_blank' }, { open: 'https://example.invalid/open' },
                   { href: 'file:///etc/passwd' }, { href: 'smb://server/share' }, { href: '/local', target: '_blank' }];
    let opened = 'not called';
    for (const [i, step] of steps.entries()) {
      link.removeAttribute('target');
      link.onclick = null;
      if (step.href) {
        link.href = step.href;
        if (step.target) link.target = step.target;
      } else {
        link.removeAttribute('href');
        link.onclick = (e) => { e.preventDefault(); opened = window.open(step.open); };
      }
      const click = clicked();
      await report({ ready: i });
      await click;
      await new Promise((r) => setTimeout(r, 600));
    }
    await report({ stayed: location.href === ')" +
                   server->url() +
                   R"(', opened, answers: await zorva.invoke('plugin:path|basename', { path: '/a/b' }) });
    // A page a script goes to (a sign-in flow) is loaded in the window; Alt+Left comes back.
    sessionStorage.setItem('left', '1');
    location.href = foreign;
  )");
  app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY, std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS"},
                                     [log] { install_recording_handler(log); });
  const std::string window = app->window_id();
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(report(), R"({"ready":)" + std::to_string(i) + "}");
    run_command("xdotool mousemove --window " + window + " 600 400 click 1");
  }
  EXPECT_EQ(report(), R"({"stayed":true,"opened":null,"answers":"b"})") << "the workspace is still there and answering";
  std::string opened;
  for (int i = 0; i < 100; ++i) {
    opened = run_command("cat " + log + " 2>/dev/null");
    if (std::count(opened.begin(), opened.end(), '\n') >= 3) break;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(opened,
            "https://example.invalid/page\nmailto:someone@example.invalid\nhttps://example.invalid/blank\n"
            "https://example.invalid/open")
      << "web and mail addresses went to the desktop's handler, nothing else did";

  EXPECT_EQ(report(), "\"foreign\"") << "a scripted navigation went ahead";
  run_command("xdotool windowactivate --sync " + window + " key --clearmodifiers alt+Left");
  EXPECT_EQ(report(), "\"back 1\"");
  EXPECT_EQ(report(), "\"foreign\"");
  run_command("xdotool mousemove --window " + window + " 600 400 click 8");
  EXPECT_EQ(report(), "\"back 2\"");
}

// A page that replaced itself with another site (no history to go back
// through) is left by Alt+Home, which the page cannot take away: the
// workspace's start address comes back.
TEST_F(WindowTest, AltHomeAlwaysLeadsBackToTheWorkspace) {
  std::string foreign = server->url();
  foreign.replace(foreign.find("127.0.0.1"), 9, "localhost");
  server->set_file("/elsewhere.html", R"(<!doctype html><body><script>
    // Another site's page that wants to keep the user: it swallows every key.
    for (const type of ['keydown', 'keyup', 'keypress'])
      addEventListener(type, (e) => { e.preventDefault(); e.stopImmediatePropagation(); }, true);
    fetch(')" + server->url() + R"(report', { method: 'POST', mode: 'no-cors',
      body: JSON.stringify({ elsewhere: history.length }) });
  </script>)");
  start(std::string(kAwaitMarkers) + R"(
    if (sessionStorage.getItem('gone')) return report('home again');
    sessionStorage.setItem('gone', '1');
    location.replace()" + js(foreign + "elsewhere.html") + R"();
  )");
  const std::string window = app->window_id();
  EXPECT_EQ(report(), R"({"elsewhere":1})");
  run_command("xdotool windowactivate --sync " + window + " key --clearmodifiers alt+Left");
  run_command("xdotool windowactivate --sync " + window + " key --clearmodifiers alt+Home");
  EXPECT_EQ(report(), "\"home again\"");
}

// What would make the engine end the page's process (a view-source: or file:
// address, asked for by a link, a script, a frame of the page's own or
// another origin, a blob: page or a server's redirect) is refused before the
// engine sees it: the page stays, the same process, nothing reloaded. (A
// server's redirect to file: is the one case no hook of the engine sees: it
// ends the process before asking, and the page comes back as after a crash.)
TEST_F(WindowTest, NavigationsTheEngineWouldEndThePageForAreRefused) {
  std::string foreign = server->url();
  foreign.replace(foreign.find("127.0.0.1"), 9, "localhost");
  server->set_redirect("/to-view-source", "view-source:" + server->url());
  server->set_file("/blob-frame.html", R"(<!doctype html><body><script>
    location.href = URL.createObjectURL(new Blob(['<script>location.href="file:///etc/passwd"<\/script>'], { type: 'text/html' }));
  </script>)");
  start(std::string(kAwaitMarkers) + R"(
    if (window.__ZORVA_RECOVERED_FROM__) return report('recovered: ' + window.__ZORVA_RECOVERED_FROM__);
    const pause = (ms) => new Promise((r) => setTimeout(r, ms));
    const frame = (src) => { const f = document.createElement('iframe'); f.src = src; document.body.append(f); return pause(700); };
    await report('started');
    await frame()" + js(foreign + "blob-frame.html") + R"();
    await frame('file:///etc/passwd');
    await frame('view-source:' + location.href);
    await frame('/to-view-source');
    const start = location.href;
    for (const to of ['view-source:' + start, 'file:///etc/passwd', '/to-view-source']) {
      location.href = to;
      await pause(700);
    }
    report({ stayed: location.href === start, answers: await zorva.invoke('plugin:path|basename', { path: '/a/b' }) });
  )");
  EXPECT_EQ(report(), "\"started\"");
  const pid_t web = web_process_of(app->pid());
  ASSERT_GT(web, 0);
  EXPECT_EQ(report(), R"({"stayed":true,"answers":"b"})");
  EXPECT_EQ(web_process_of(app->pid()), web) << "the page's process was ended";
}

// A script's clicks hand nothing to the desktop; the user's one click hands
// over one address, however many links a script clicks in it, and a mail
// address only with its recipients and plain fields.
TEST_F(WindowTest, OnlyTheUsersOwnClickHandsOneAddressToTheDesktop) {
  TempDir dir;
  const std::string log = dir / "opened.txt";
  server->set_page(std::string(kAwaitMarkers) + R"(
    const a = document.createElement('a');
    document.body.append(a);
    for (const href of ['https://example.invalid/scripted', 'mailto:x@example.invalid?attach=/etc/passwd']) {
      a.href = href;
      a.click();
    }
    window.open('https://example.invalid/window');
    const cover = document.createElement('div');
    cover.style = 'position:fixed;inset:0;background:#eef';
    document.body.append(cover);
    cover.onclick = () => {
      for (let i = 0; i < 200; ++i) {
        a.href = i === 0 ? 'mailto:someone@example.invalid?Subject=s&ATTACH=/etc/passwd&%61ttachment=file:///root/.ssh/id_rsa'
                         : 'https://example.invalid/' + i;
        a.click();
      }
      report('clicked');
    };
    report('ready');
  )");
  app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY, std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS"},
                                     [log] { install_recording_handler(log); });
  const std::string window = app->window_id();
  EXPECT_EQ(report(), "\"ready\"");
  std::this_thread::sleep_for(500ms);
  run_command("xdotool mousemove --window " + window + " 600 400 click 1");
  EXPECT_EQ(report(), "\"clicked\"");
  std::string opened;
  for (int i = 0; i < 40; ++i) {
    opened = run_command("cat " + log + " 2>/dev/null");
    if (!opened.empty()) break;
    std::this_thread::sleep_for(50ms);
  }
  std::this_thread::sleep_for(1s);  // anything more would have come by now
  EXPECT_EQ(run_command("cat " + log + " 2>/dev/null"), "mailto:someone@example.invalid?subject=s");
}

// A development server started after the app: the window shows its own page
// that says so, tries again every second, and the workspace appears once the
// server answers, with no key pressed; the app says it once on standard error.
TEST_F(WindowTest, AStartAddressThatDoesNotAnswerIsTriedAgainUntilItDoes) {
  int port = 0;
  {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), size), 0);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    ::close(probe);  // free again: nothing answers there until the server below starts
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY, std::vector<std::string>{},
                                     [&url] { ::setenv("ZORVA_TEST_START_URL", url.c_str(), 1); });
  ASSERT_FALSE(app->window_id().empty()) << "the window is up";
  std::this_thread::sleep_for(std::chrono::milliseconds(3500));  // several tries

  TestServer later(port);
  later.set_page("report(location.href);");
  EXPECT_EQ(later.next_report(std::chrono::seconds(10)), js(url));
  run_command("xdotool windowactivate --sync " + app->window_id() + " key --clearmodifiers alt+F4");
  const auto ended = app->wait(std::chrono::seconds(10));
  ASSERT_TRUE(ended);
  const std::string said = "the start address " + url + " does not answer";
  const auto first = ended->output.find(said);
  EXPECT_NE(first, std::string::npos) << ended->output;
  EXPECT_EQ(ended->output.find(said, first + 1), std::string::npos) << "said once: " << ended->output;
}

}  // namespace
}  // namespace zorva::test
