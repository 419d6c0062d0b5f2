// The menu service in the real window: a context menu chosen with keys, a
// check item, a menu bar with an accelerator.

#include <thread>

#include "window/window_fixture.h"

namespace zorva::test {
namespace {

using namespace std::chrono_literals;

// `events` keeps growing for the life of the document, and `next(n)` waits for n events in total,
// not for n more. It gives up after 400 rounds of 25 ms, about ten seconds, and returns what has
// come, so a lost event shows as a short list instead of a hang.
constexpr const char* kMenuHelpers = R"(
  const menu = (command, args) => zorva.invoke('plugin:menu|' + command, args);
  const make = async (kind, options) => (await menu('new', { kind, options })).rid;
  const events = [];
  await zorva.listen('zorva://menu-event', ({ payload }) => events.push(payload));
  const next = async (n) => { for (let i = 0; i < 400 && events.length < n; ++i) await new Promise((r) => setTimeout(r, 25)); return events.slice(); };
)";

TEST_F(WindowTest, AContextMenuChosenWithKeysReportsTheItemAndAMenuBarTakesItsAccelerator) {
  start(std::string(kAwaitMarkers) + kMenuHelpers + R"(
    const open = await make('MenuItem', { id: 'open', text: 'Open' });
    const wrap = await make('Check', { id: 'wrap', text: 'Wrap lines' });
    const context = await make('Menu', { items: [open, wrap] });
    await menu('popup', { rid: context, at: { x: 100, y: 100 } });
    report('popup');
    report({ first: await next(1) });
    await menu('popup', { rid: context, at: { x: 100, y: 100 } });
    report('popup');
    report({ second: await next(2), checked: await menu('is_checked', { rid: wrap }) });

    const heightBefore = (await zorva.invoke('plugin:webview|webview_size')).height;
    const save = await make('MenuItem', { id: 'save', text: 'Save', accelerator: 'CmdOrCtrl+S' });
    const file = await make('Submenu', { text: 'File', items: [save] });
    const bar = await make('Menu', { items: [file] });
    await menu('set_as_window_menu', { rid: bar });
    await new Promise((r) => setTimeout(r, 300));
    const heightWith = (await zorva.invoke('plugin:webview|webview_size')).height;
    await menu('set_text', { rid: save, text: 'Save all' });
    report({ barShown: heightWith < heightBefore, items: (await menu('items', { rid: file })).map((i) => i.id),
             text: await menu('text', { rid: save }) });
    report({ accelerated: await next(3) });
  )");
  EXPECT_EQ(report(), "\"popup\"");
  // The report says that the popup call has returned; the pause gives the menu time to take the
  // keyboard before the key is sent.
  std::this_thread::sleep_for(500ms);
  run_command("xdotool key --clearmodifiers Return");  // the first item, which has the focus
  EXPECT_EQ(report(), R"({"first":[{"id":"open"}]})");
  EXPECT_EQ(report(), "\"popup\"");
  std::this_thread::sleep_for(500ms);
  run_command("xdotool key --clearmodifiers Down Return");  // the check item, one down
  // The list still holds the first choice because events add up. The check item started unchecked,
  // and choosing it turned it on both in the event and in what `is_checked` answers afterwards.
  EXPECT_EQ(report(), R"({"second":[{"id":"open"},{"id":"wrap","checked":true}],"checked":true})");
  // The bar takes its room from the web view, so a lower view is the sign that it is shown.
  // Changing the text leaves the id `save` as it was.
  EXPECT_EQ(report(), R"({"barShown":true,"items":["save"],"text":"Save all"})");
  run_command("xdotool windowactivate --sync " + app->window_id() + " key --clearmodifiers ctrl+s");
  // The accelerator sends the same kind of event as a choice from the menu, and the item's new
  // text makes no difference to it.
  EXPECT_EQ(report(), R"({"accelerated":[{"id":"open"},{"id":"wrap","checked":true},{"id":"save"}]})");
}

// Fullscreen is the page alone: the menu bar goes with the window's frame
// and comes back with it.
TEST_F(WindowTest, AMenuBarHidesInFullscreenAndComesBackAfter) {
  // `barHeight` first waits for the wanted fullscreen state, then 300 ms for the layout to settle,
  // and takes the window's inner height less the web view's. What remains is the room the menu bar
  // uses: more than zero in a window and exactly zero in fullscreen. The second and third reports
  // wait for the F11 presses sent below.
  start(std::string(kAwaitMarkers) + kMenuHelpers + R"(
    const file = await make('Submenu', { text: 'File', items: [await make('MenuItem', { id: 'save', text: 'Save' })] });
    await menu('set_as_window_menu', { rid: await make('Menu', { items: [file] }) });
    const fullscreen = () => zorva.invoke('plugin:window|is_fullscreen');
    const barHeight = async (wanted) => {
      for (let i = 0; i < 200 && (await fullscreen()) !== wanted; ++i) await new Promise((r) => setTimeout(r, 25));
      await new Promise((r) => setTimeout(r, 300));
      const inner = (await zorva.invoke('plugin:window|inner_size')).height;
      return inner - (await zorva.invoke('plugin:webview|webview_size')).height;
    };
    await new Promise((r) => setTimeout(r, 300));
    report({ windowed: (await barHeight(false)) > 0 });
    report({ fullscreen: await barHeight(true) });
    report({ windowedAgain: (await barHeight(false)) > 0 });
  )");
  EXPECT_EQ(report(), R"({"windowed":true})");
  run_command("xdotool windowactivate --sync " + app->window_id() + " key --clearmodifiers F11");
  EXPECT_EQ(report(), R"({"fullscreen":0})") << "the menu bar stayed in fullscreen";
  run_command("xdotool windowactivate --sync " + app->window_id() + " key --clearmodifiers F11");
  EXPECT_EQ(report(), R"({"windowedAgain":true})");
}

// A context menu left open while its page goes to the next document closes
// with it: a choice from it never reaches the page that came next.
TEST_F(WindowTest, AContextMenuOpenAcrossANavigationClosesAndItsChoiceReachesNoOne) {
  // The reload runs this script again with a new `events` list and a new listener, and the stored
  // mark sends it down the first branch. There it listens for 1.5 seconds, long enough for the key
  // below to do its harm if the old menu were still open.
  start(std::string(kAwaitMarkers) + kMenuHelpers + R"(
    if (sessionStorage.getItem('moved')) {
      report('next document');
      await new Promise((r) => setTimeout(r, 1500));
      return report({ heard: events });
    }
    sessionStorage.setItem('moved', '1');
    const open = await make('MenuItem', { id: 'open', text: 'Open' });
    await menu('popup', { rid: await make('Menu', { items: [open] }), at: { x: 100, y: 100 } });
    report('popup');
    setTimeout(() => location.reload(), 500);
  )");
  EXPECT_EQ(report(), "\"popup\"");
  EXPECT_EQ(report(), "\"next document\"");
  run_command("xdotool key --clearmodifiers Return");  // what would choose the item, were it still open
  EXPECT_EQ(report(), R"({"heard":[]})");
}

// An accelerator acts only after every key typed before it has reached the
// page: an editor's Save saves what the user typed, to the last character.
TEST_F(WindowTest, AnAcceleratorActsAfterTheKeysTypedBeforeIt) {
  // The page spends 15 ms on each key while they are typed 12 ms apart, so it falls about 3 ms
  // further behind with each one. After 41 keys some 120 ms of typing is still waiting when Ctrl+S
  // arrives. An accelerator that acted at once would save a shortened text.
  start(std::string(kAwaitMarkers) + kMenuHelpers + R"(
    const editor = document.createElement('textarea');
    document.body.append(editor);
    const seen = [];
    // The page's own keydown for the same keys comes first, and sees what was typed before.
    addEventListener('keydown', (e) => { if (e.ctrlKey && e.key === 's') seen.push(editor.value.length); });
    const save = await make('MenuItem', { id: 'save', text: 'Save', accelerator: 'CmdOrCtrl+S' });
    await menu('set_as_window_menu', { rid: await make('Menu', { items: [await make('Submenu', { text: 'File', items: [save] })] }) });
    const saved = [];
    await zorva.listen('zorva://menu-event', () => saved.push(editor.value));
    // The user's typing is slowed by a page that is busy with each key.
    editor.addEventListener('keydown', () => { const end = performance.now() + 15; while (performance.now() < end); });
    editor.focus();
    report('ready');
    for (let i = 0; i < 400 && saved.length < 1; ++i) await new Promise((r) => setTimeout(r, 25));
    report({ saved, pageSawFirst: seen });
    // A page that handles the keys itself (preventDefault) keeps them: the accelerator does not act.
    addEventListener('keydown', (e) => { if (e.ctrlKey && e.key === 's') e.preventDefault(); });
    report('prevented');
    await new Promise((r) => setTimeout(r, 1500));
    report({ saved: saved.length, pageSaw: seen.length });
  )");
  EXPECT_EQ(report(), "\"ready\"");
  const std::string window = app->window_id();
  run_command("xdotool windowactivate --sync " + window);
  std::this_thread::sleep_for(300ms);
  const std::string typed = "the quick brown fox jumps over a lazy dog";  // 41 keys, the last one typed last
  run_command("xdotool type --delay 12 '" + typed + "'; xdotool key --clearmodifiers ctrl+s");
  // Both the saved text and the length seen by the page's own keydown listener are complete, so
  // neither overtook the typing.
  EXPECT_EQ(report(), R"({"saved":[)" + js(typed) + R"(],"pageSawFirst":[41]})");
  EXPECT_EQ(report(), "\"prevented\"");
  // Sent only after the "prevented" report, when the listener that calls `preventDefault` is in
  // place.
  run_command("xdotool key --clearmodifiers ctrl+s");
  // `pageSaw` rises to 2, which proves that the second Ctrl+S did reach the page; `saved` stays at
  // 1 because the page kept the key for itself.
  EXPECT_EQ(report(), R"({"saved":1,"pageSaw":2})");
}

}  // namespace
}  // namespace zorva::test
