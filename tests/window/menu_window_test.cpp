// The menu service in the real window: a context menu chosen with keys, a
// check item, a menu bar with an accelerator.

#include <thread>

#include "window/window_fixture.h"

namespace zorva::test {
namespace {

using namespace std::chrono_literals;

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
  std::this_thread::sleep_for(500ms);
  run_command("xdotool key --clearmodifiers Return");  // the first item, which has the focus
  EXPECT_EQ(report(), R"({"first":[{"id":"open"}]})");
  EXPECT_EQ(report(), "\"popup\"");
  std::this_thread::sleep_for(500ms);
  run_command("xdotool key --clearmodifiers Down Return");  // the check item, one down
  EXPECT_EQ(report(), R"({"second":[{"id":"open"},{"id":"wrap","checked":true}],"checked":true})");
  EXPECT_EQ(report(), R"({"barShown":true,"items":["save"],"text":"Save all"})");
  run_command("xdotool windowactivate --sync " + app->window_id() + " key --clearmodifiers ctrl+s");
  EXPECT_EQ(report(), R"({"accelerated":[{"id":"open"},{"id":"wrap","checked":true},{"id":"save"}]})");
}

}  // namespace
}  // namespace zorva::test
