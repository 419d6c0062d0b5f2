// The shell and start-up, seen through the real window.

#include <sys/resource.h>
#include <unistd.h>
#include <pwd.h>
#include <grp.h>

#include <thread>

#include "calls/json_writer.h"
#include "window/window_fixture.h"

namespace zorva::test {

// Quotes text as a JSON string, which is also a valid JavaScript string literal, so it can be
// pasted into a page script. It stands outside the unnamed namespace and so can be linked from
// other test sources.
std::string js(const std::string& text) { return json::quoted(text); }

namespace {

using namespace std::chrono_literals;

// Besides the three markers' values and types, the page lists each global whose name contains
// "zorva", "ipc" or "invoke" in any case. One more such global fails the test.
TEST_F(WindowTest, OpensTheStartPageWithTheMarkerGlobals) {
  start(std::string(kAwaitMarkers) + R"(
    report({
      desktop: window.__ZORVA_DESKTOP__, native: window.__ZORVA_NATIVE__, platform: window.__ZORVA_PLATFORM__,
      types: [typeof window.__ZORVA_DESKTOP__, typeof window.__ZORVA_NATIVE__, typeof window.__ZORVA_PLATFORM__],
      globals: Object.getOwnPropertyNames(window).filter((n) => /zorva|ipc|invoke/i.test(n)),
      url: location.href, width: innerWidth, height: innerHeight,
    });
  )");
  EXPECT_EQ(report(), R"({"desktop":true,"native":true,"platform":"zorva","types":["boolean","boolean","string"],)"
                      R"("globals":["__ZORVA_DESKTOP__","__ZORVA_NATIVE__","__ZORVA_PLATFORM__"],)"
                      R"("url":")" +
                          server->url() + R"(","width":1400,"height":900})");
  const std::string id = app->window_id();
  // The commands below name the window by this id, so going on without one would tell nothing
  // about the app's window.
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(run_command("xdotool getwindowname " + id), "ZORVA Workspace");
  // The window carries the drawn icon, largest size first.
  EXPECT_EQ(run_command("xprop -id " + id + " -f _NET_WM_ICON 32c -len 16 _NET_WM_ICON"),
            "_NET_WM_ICON(CARDINAL) = 256, 256");
}

TEST_F(WindowTest, UnknownCommandsAreRejectedByName) {
  // In a raw string the backslashes reach the page untouched, and JavaScript turns \0 and \n into
  // the real characters. Each rejection is caught into the array; a command that succeeded would
  // put its result there instead and fail the comparison.
  start(R"(
    report([await zorva.invoke('Read_dir', { path: '/' }).catch((e) => e),
            await zorva.invoke('read_dir ', {}).catch((e) => e),
            await zorva.invoke('plugin:window|set_fullscreen', { fullscreen: true }).catch((e) => e),
            await zorva.invoke('plugin:fs|write_text_file', { path: '/tmp/x' }).catch((e) => e),
            // A NUL or a line break in the name travels whole: it never
            // shortens the name to a command that exists.
            await zorva.invoke('get_file_url\0x', { path: '/' }).catch((e) => e),
            await zorva.invoke('get_file_url\n{}', { path: '/' }).catch((e) => e)]);
  )");
  EXPECT_EQ(report(), R"(["Command Read_dir not found","Command read_dir  not found",)"
                      R"("Command plugin:window|set_fullscreen not allowed by ACL",)"
                      R"("Command plugin:fs|write_text_file not allowed by ACL",)"
                      R"("Command get_file_url\u0000x not found","Command get_file_url\n{} not found"])");
}

TEST_F(WindowTest, PageEventsReachListenersAndStopWhenUnlistened) {
  start(R"(
    const got = [];
    const arrived = (n) => new Promise((resolve) => { const check = () => got.length >= n ? resolve() : setTimeout(check, 5); check(); });
    const stop = await zorva.listen('ping', (e) => got.push(e.payload));
    await zorva.listen('pong', (e) => got.push(e.payload));
    await zorva.invoke('plugin:event|emit', { event: 'ping', payload: { n: 1 } });
    await arrived(1);
    stop();
    // Events arrive in emission order: once "pong" is in, a "ping" would be too.
    await zorva.invoke('plugin:event|emit', { event: 'ping', payload: { n: 2 } });
    await zorva.invoke('plugin:event|emit_to', { target: 'main', event: 'pong', payload: 'last' });
    await arrived(2);
    report(got);
  )");
  // A "ping" that got through after stop() would stand between these two entries, since it was
  // emitted before "pong".
  EXPECT_EQ(report(), R"([{"n":1},"last"])");
}

// Listeners get exactly what JSON.parse of the emitted JSON gives, whatever
// the payload holds.
TEST_F(WindowTest, EventPayloadsArriveAsJsonParseGivesThem) {
  // JSON.parse makes "__proto__" an ordinary own property, where an object literal would set the
  // prototype. The script tags are split in two because the HTML parser would otherwise end the
  // page's own script at the first closing tag.
  start(R"(
    const sent = [
      JSON.parse('{"__proto__":{"polluted":true},"constructor":{"prototype":{"x":1}},"a":1}'),
      { text: 'line\u2028sep\u2029para <' + '/script><script>window.__pwned=1<' + '/script>' },
      [JSON.parse('{"__proto__":[1]}')],
    ];
    const got = [];
    await zorva.listen('echo', (e) => got.push(e.payload));
    for (const payload of sent) await zorva.invoke('plugin:event|emit', { event: 'echo', payload });
    for (let i = 0; i < 500 && got.length < sent.length; ++i) await new Promise((r) => setTimeout(r, 10));
    report(got.map((p, i) => ({
      same: JSON.stringify(p) === JSON.stringify(sent[i]),
      plainPrototype: Array.isArray(p) || Object.getPrototypeOf(p) === Object.prototype,
      polluted: p.polluted === true || ({}).polluted === true,
      ownProto: Object.prototype.hasOwnProperty.call(Array.isArray(p) ? p[0] : p, '__proto__'),
    })).concat([window.__pwned === undefined]));
  )");
  // The third payload is an array, so its ownProto looks at the first element. The final true says
  // that the script text inside the second payload was never run.
  EXPECT_EQ(report(), R"([{"same":true,"plainPrototype":true,"polluted":false,"ownProto":true},)"
                      R"({"same":true,"plainPrototype":true,"polluted":false,"ownProto":false},)"
                      R"({"same":true,"plainPrototype":true,"polluted":false,"ownProto":true},true])");
}

// A page reloaded while events stream to it: a batch the shell sends while
// the engine has committed the next document, before the shell has heard so,
// must not run in the new document, which never listened. Every second
// document floods itself with "tick" and reloads; the one after it counts,
// from its first parsed script on, each batch of ticks that reaches it.
TEST_F(WindowTest, AnEventBatchForTheLastDocumentNeverReachesTheNextOne) {
  // The counting hook is a classic script in the head, so it runs before the deferred module.
  // Round and stray counts live in sessionStorage to survive the reloads. Even rounds flood for
  // 100 to 142 ms, for example 114 ms in round 2, so that the reload falls at different points of
  // the stream. Round 59 is the last and reports (59 + 1) / 2 = 30.
  server->set_file("/", R"(<!doctype html><html><head><meta charset="utf-8"><script>
  // The delivery hook parses each batch with the page's JSON.parse.
  window.strayTicks = 0;
  const parse = JSON.parse;
  JSON.parse = function (text, ...rest) {
    if (typeof text === 'string' && text.startsWith('[["tick"')) ++window.strayTicks;
    return parse.call(this, text, ...rest);
  };
</script></head><body><script type="module">
import * as zorva from '/api/zorva.js';
const round = Number(sessionStorage.getItem('round') ?? '0');
sessionStorage.setItem('round', String(round + 1));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const strays = Number(sessionStorage.getItem('strays') ?? '0');
if (round % 2 === 0) {
  await zorva.listen('tick', () => {});
  const flood = () => {
    for (let i = 0; i < 20; ++i) zorva.invoke('plugin:event|emit', { event: 'tick', payload: i }).catch(() => {});
    setTimeout(flood, 0);
  };
  flood();
  await sleep(100 + (round % 7) * 7);
  location.reload();
} else {
  // This document never listens for "tick": any batch of them is the last one's.
  await sleep(300);
  const total = strays + window.strayTicks;
  sessionStorage.setItem('strays', String(total));
  if (round < 59) location.reload();
  else fetch('/report', { method: 'POST', body: JSON.stringify({ rounds: (round + 1) / 2, strays: total }) });
}
</script></body></html>)");
  app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY);
  // The sleeps alone add up to about 13 seconds (30 pairs of roughly 121 + 300 ms), and 60 page
  // loads come on top, hence the long limit.
  const auto reported = server->next_report(std::chrono::seconds(120));
  ASSERT_TRUE(reported) << "the page reported nothing";
  EXPECT_EQ(*reported, R"({"rounds":30,"strays":0})");
}

TEST_F(WindowTest, CannotBeMadeSmallerThanTheMinimumUnderAWindowManager) {
  // The minimum size is a hint that the window manager enforces. Without one the X server would
  // grant any size and the test would say nothing about the app.
  if (run_command("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") == std::string::npos)
    FAIL() << "no window manager running (scripts/test.sh starts openbox when it starts Xvfb)";
  start(R"(
    addEventListener('resize', () => report({ width: innerWidth, height: innerHeight }));
    report('ready');
  )");
  ASSERT_EQ(report(), R"("ready")");
  const std::string id = app->window_id();
  run_command("xdotool windowsize " + id + " 500 300");
  std::string last;
  // A resize can pass through several sizes, so the last report counts: up to 3 seconds for the
  // first, then until a second goes by without another. With no resize at all, last stays empty
  // and the check fails.
  for (auto got = server->next_report(3s); got; got = server->next_report(1s)) last = *got;
  EXPECT_EQ(last, R"({"width":1000,"height":600})");
}

TEST_F(WindowTest, ContextFailureEndsWith101BeforeAnyWindow) {
  AppProcess failing(ZORVA_FAILING_CONTEXT_BINARY);
  const auto status = failing.wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 101);
  EXPECT_EQ(status->output,
            "thread 'gen-app-context' failed: invalid URL `not a url`: relative URL without a base\n"
            "the generated application context panicked during creation\n");
}

TEST_F(WindowTest, NoDisplayEndsWith101) {
  // Both variables have to go, as either could lead the app to a display.
  AppProcess headless(ZORVA_APP_BINARY, {"DISPLAY", "WAYLAND_DISPLAY"});
  const auto status = headless.wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 101);
  EXPECT_EQ(status->output, "error while running the ZORVA Workspace shell: cannot open display: \n");
}

TEST_F(WindowTest, RefusedContextThreadEndsWith101) {
  // Only root can switch to another user, and the switch is needed because Linux does not hold
  // root to the task limit.
  if (::geteuid() != 0) FAIL() << "needs root (as CI runs) to run the app as another user with a thread limit";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  // getpwnam returns static storage that a later lookup may overwrite, so the ids are copied out
  // and captured by value.
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  // As "nobody" with room for n tasks. The libraries start threads of their
  // own as they load (the web engine one, a sanitizer more), so the smallest
  // n that lets the process reach main is the one that refuses our thread.
  const std::string expected =
      "unable to create thread with 8MiB stack: Resource temporarily unavailable (os error 11)\n";
  std::string seen;
  // Too low a limit fails earlier, while the libraries load, and too high a one lets the thread
  // start. Each other outcome is noted and the next limit tried.
  for (rlim_t tasks = 1; tasks <= 6; ++tasks) {
    AppProcess limited(ZORVA_APP_BINARY, {}, [uid, gid, tasks] {
      // A sanitizer build's leak check needs a thread of its own at exit.
      ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      // The hard limit is set along with the soft one, so the app cannot raise it again once it is
      // no longer root.
      const rlimit limit{tasks, tasks};
      ::setrlimit(RLIMIT_NPROC, &limit);
      // The user id goes last, since without root the groups could no longer be changed. If a step
      // fails the child ends with 126 and the app never runs with the wrong rights.
      if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) std::_Exit(126);
    });
    // With enough tasks the app simply keeps running, so the wait ends without a status and the
    // loop goes on.
    const auto status = limited.wait(5s);
    // Code 101 is also used for other start-up failures, so the whole output has to match too.
    if (status && status->code == 101 && status->output == expected) return;
    if (status)
      seen += "with " + std::to_string(tasks) + " tasks: status " + std::to_string(status->code) + " " + status->output;
  }
  ADD_FAILURE() << "no task limit ended the app with the message; saw:\n" << seen;
}

}  // namespace
}  // namespace zorva::test
