// The keys of every web window, in the real window: zoom (the keys and Ctrl
// with the wheel), find in page, fullscreen, and reload; each of the first
// three gives way to a page that handles the key itself.

#include "window/window_fixture.h"

namespace zorva::test {
namespace {

using namespace std::chrono_literals;

// A page helper: waits until `test()` holds (or about five seconds), then says whether it does.
constexpr const char* kUntil = R"(
  const until = async (test) => { for (let i = 0; i < 200 && !test(); ++i) await new Promise((r) => setTimeout(r, 25)); return test(); };
  const settle = () => new Promise((r) => setTimeout(r, 800));
)";

// Presses real keys on the app's window through xdotool, so a test covers the whole path from the
// X server to the page and the shell.
struct WindowKeysTest : WindowTest {
  void keys(const std::string& keys) {
    // A key sent without a window id goes to whichever window has the focus, so the app's window
    // is activated first and --sync waits until it is. Several keys in one string, parted by
    // spaces, are pressed in order.
    run_command("xdotool windowactivate --sync " + app->window_id() + "; xdotool key --clearmodifiers " + keys);
  }
};

// The page measures zoom by its own width in CSS pixels, which shrinks as the zoom grows: 1400
// wide at the start and 1273 after one step gives 1400 / 1273, rounded to 1.1.
TEST_F(WindowKeysTest, ZoomAndFullscreenFromTheKeysUnlessThePageKeepsThem) {
  start(std::string(kAwaitMarkers) + kUntil + R"(
    const base = innerWidth;
    const ratio = () => Math.round(base / innerWidth * 100) / 100;
    const fullscreen = () => zorva.invoke('plugin:window|is_fullscreen');
    const untilFullscreen = async (wanted) => {
      for (let i = 0; i < 200 && (await fullscreen()) !== wanted; ++i) await new Promise((r) => setTimeout(r, 25));
      return fullscreen();
    };
    report('ready');
    report({ zoomedIn: await until(() => ratio() === 1.1) && ratio() });
    report({ twiceOut: await until(() => ratio() === 0.9) && ratio() });
    report({ reset: await until(() => innerWidth === base) });
    report({ fullscreen: await untilFullscreen(true) });
    report({ fullscreen: await untilFullscreen(false) });
    // The page keeps Ctrl+= and F11 for itself.
    const kept = [];
    addEventListener('keydown', (e) => { if ((e.ctrlKey && e.key === '=') || e.key === 'F11') { e.preventDefault(); kept.push(e.key); } });
    report('keeping');
    await until(() => kept.length === 2);
    await settle();
    report({ kept, ratio: ratio(), fullscreen: await fullscreen() });
  )");
  // The page has stored its unzoomed width by the time this arrives. A key pressed earlier could
  // make the zoomed width the base, and each ratio after it would be wrong.
  EXPECT_EQ(report(), "\"ready\"");
  keys("ctrl+equal");
  EXPECT_EQ(report(), R"({"zoomedIn":1.1})");
  // Two steps down from 1.1 pass through 1 and end at 0.9, so zooming out is seen to go below the
  // starting size.
  keys("ctrl+minus ctrl+minus");
  EXPECT_EQ(report(), R"({"twiceOut":0.9})");
  keys("ctrl+0");
  EXPECT_EQ(report(), R"({"reset":true})");
  keys("F11");
  EXPECT_EQ(report(), R"({"fullscreen":true})");
  // The second F11 waits for the report of the first. Pressed together, they could switch
  // fullscreen on and off again between two polls of the page, which would then never see it on.
  keys("F11");
  EXPECT_EQ(report(), R"({"fullscreen":false})");
  // Sent once the keydown listener is in place, so the next two keys meet a page that cancels
  // them.
  EXPECT_EQ(report(), "\"keeping\"");
  keys("ctrl+equal");
  keys("F11");
  // The page waits 800 ms after it has both keys before it reads the state, which gives a zoom or
  // fullscreen change that should not happen time to show.
  EXPECT_EQ(report(), R"({"kept":["=","F11"],"ratio":1,"fullscreen":false})");
}

// The zoom level shows over the page for a moment after the user changes it.
TEST_F(WindowKeysTest, TheZoomLevelShowsForAMomentAfterTheUserChangesIt) {
  start(std::string(kAwaitMarkers) + kUntil + R"(
    const level = () => zorva.invoke('test_zoom_level');
    report({ atStart: await level() });
    const base = innerWidth;
    await until(() => innerWidth < base);
    report({ zoomedIn: await level() });
    await new Promise((r) => setTimeout(r, 2500));
    report({ later: await level() });
  )");
  EXPECT_EQ(report(), R"({"atStart":{"shown":false,"text":""}})");
  keys("ctrl+equal");
  EXPECT_EQ(report(), R"({"zoomedIn":{"shown":true,"text":"110%"}})");
  // Read 2.5 seconds after the zoom was seen: the display is hidden but its text stays at the last
  // level, so "shown" is what tells the two states apart.
  EXPECT_EQ(report(), R"({"later":{"shown":false,"text":"110%"}})");
}

TEST_F(WindowKeysTest, CtrlWithTheWheelZooms) {
  start(std::string(kAwaitMarkers) + kUntil + R"(
    const base = innerWidth;
    const ratio = () => Math.round(base / innerWidth * 100) / 100;
    report('ready');
    report({ zoomedIn: await until(() => ratio() === 1.1) && ratio() });
  )");
  EXPECT_EQ(report(), "\"ready\"");
  // Button 4 is one notch of the wheel upwards. The pointer is first moved inside the window so
  // that the page gets the event, and Ctrl is released at the end because it would otherwise stay
  // down for whatever is typed next.
  run_command("xdotool windowactivate --sync " + app->window_id() + "; xdotool mousemove --window " + app->window_id() +
              " 200 200 keydown ctrl click 4 keyup ctrl");
  EXPECT_EQ(report(), R"({"zoomedIn":1.1})");
}

// Ctrl+F opens a search bar over the page that counts the matches; Enter and
// F3 step through them (Shift back), Esc closes it. A page that handles
// Ctrl+F itself keeps it.
TEST_F(WindowKeysTest, FindInPageCountsAndStepsThroughTheMatches) {
  // The three words differ in case, so a count of 3 also shows that the search ignores case. The
  // page tells which match is current from the id of the element that holds the selection.
  start(std::string(kAwaitMarkers) + kUntil + R"(
    document.body.innerHTML = '<p><span id=a>apple</span> pear <span id=b>Apple</span> plum <span id=c>apple</span></p>';
    const at = () => getSelection().anchorNode?.parentElement?.id ?? null;
    const bar = () => zorva.invoke('test_find_bar');
    report('ready');
    // The shortcut reaches the shell only after the page has passed on it,
    // so letters typed before the bar is open would go to the page.
    while (!(await bar()).open) await new Promise((r) => setTimeout(r, 25));
    report('open');
    let last = null;
    // Once the test has typed the whole word, and the count has stopped
    // changing (each letter starts a search of its own, which a loaded
    // machine may answer late).
    while ((await fetch('/typed')).status !== 200) await new Promise((r) => setTimeout(r, 25));
    for (let before = '', i = 0; i < 40; ++i) {
      const now = JSON.stringify(await bar());
      if (now === before) break;
      before = now;
      await new Promise((r) => setTimeout(r, 300));
    }
    for (const step of ['typed', 'enter', 'shift+enter', 'F3']) {
      await until(() => at() !== last);
      await settle();
      last = at();
      report({ step, at: last, bar: await bar() });
    }
    let closed = await bar();
    for (let i = 0; i < 200 && closed.open; ++i) { await new Promise((r) => setTimeout(r, 25)); closed = await bar(); }
    report({ closed });
    addEventListener('keydown', (e) => { if (e.ctrlKey && e.key === 'f') e.preventDefault(); });
    report('keeping');
    await settle();
    report({ kept: await bar() });
  )");
  EXPECT_EQ(report(), "\"ready\"");
  keys("ctrl+f");
  EXPECT_EQ(report(), "\"open\"");
  run_command("xdotool type --delay 30 apple");
  // Serving this file tells the page that all five letters have been sent. Before that, a count
  // could belong to a shorter word such as "app".
  server->set_file("/typed", "");
  EXPECT_EQ(report(), R"({"step":"typed","at":"a","bar":{"open":true,"count":"1 of 3"}})");
  keys("Return");
  EXPECT_EQ(report(), R"({"step":"enter","at":"b","bar":{"open":true,"count":"2 of 3"}})");
  // Each key waits for the report of the one before. Enter and Shift+Enter sent together would
  // move from a to b and back, and the page, which waits for the selection to leave a, could miss
  // both.
  keys("shift+Return");
  EXPECT_EQ(report(), R"({"step":"shift+enter","at":"a","bar":{"open":true,"count":"1 of 3"}})");
  keys("F3");
  EXPECT_EQ(report(), R"({"step":"F3","at":"b","bar":{"open":true,"count":"2 of 3"}})");
  keys("Escape");
  EXPECT_EQ(report(), R"({"closed":{"open":false,"count":""}})");
  EXPECT_EQ(report(), "\"keeping\"");
  keys("ctrl+f");
  EXPECT_EQ(report(), R"({"kept":{"open":false,"count":""}})");
}

// F5 and Ctrl+R reload whatever the window shows, even a page that takes
// every key for itself.
TEST_F(WindowKeysTest, F5AndCtrlRReloadEvenAPageThatKeepsEveryKey) {
  // sessionStorage outlives a reload, so the number reported goes up by one with each load. The
  // listener is added before the report, so both keys meet a page that cancels them.
  start(std::string(kAwaitMarkers) + R"(
    const loads = Number(sessionStorage.getItem('loads') ?? 0) + 1;
    sessionStorage.setItem('loads', loads);
    addEventListener('keydown', (e) => e.preventDefault());
    report(loads);
  )");
  EXPECT_EQ(report(), "1");
  keys("F5");
  EXPECT_EQ(report(), "2");
  keys("ctrl+r");
  EXPECT_EQ(report(), "3");
}

}  // namespace
}  // namespace zorva::test
