// The tray service in the real window, on a private session bus with a small
// tray host: what the host reads off the icon and its menu, clicks and menu
// choices reaching the page, a host that restarts, and no host at all.

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <thread>

#include "support/temp_dir.h"
#include "window/chooser_keys.h"

#include "window/tray_host.h"
#include "window/window_fixture.h"

namespace zorva::test {
namespace {

constexpr const char* kTrayHelpers = R"(
  const tray = (command, args) => zorva.invoke('plugin:tray|' + command, args).catch((e) => ({ error: e }));
  const menu = async (kind, options) => (await zorva.invoke('plugin:menu|new', { kind, options })).rid;
  const clicks = [], chosen = [];
  await zorva.listen('zorva://tray-event', ({ payload }) => clicks.push(payload));
  await zorva.listen('zorva://menu-event', ({ payload }) => chosen.push(payload));
  const wait = async (list, n) => { for (let i = 0; i < 400 && list.length < n; ++i) await new Promise((r) => setTimeout(r, 25)); return list.slice(); };
)";

TEST_F(WindowTest, ATrayIconShowsWhatThePageSetAndReportsClicksAndMenuChoices) {
  TrayHost host(/*with_watcher=*/true);
  start(std::string(kAwaitMarkers) + kTrayHelpers + R"(
    const icon = await zorva.invoke('plugin:image|new', { rgba: [255, 0, 0, 255, 0, 0, 255, 128], width: 2, height: 1 });
    const show = await menu('MenuItem', { id: 'show', text: 'Show window', accelerator: 'CmdOrCtrl+Shift+W' });
    const mute = await menu('Check', { id: 'mute', text: 'Mute' });
    const line = await menu('Predefined', { item: 'Separator' });
    const later = await menu('MenuItem', { id: 'later', text: 'Later', enabled: false });
    const more = await menu('Submenu', { text: 'More', items: [later] });
    const iconItem = await menu('Icon', { id: 'pic', text: 'Picture', icon });
    const root = await menu('Menu', { items: [show, mute, line, more, iconItem] });
    const made = await tray('new', { options: { id: 'main-tray', icon, menu: root, tooltip: 'ZORVA', title: 'Workspace' } });
    report({ made: made.id, twice: await tray('new', { options: { id: 'main-tray' } }),
             found: (await tray('get_by_id', { id: 'main-tray' })).rid === made.rid,
             missing: await tray('get_by_id', { id: 'nope' }) });
    report({ clicks: await wait(clicks, 1) });
    report({ chosen: await wait(chosen, 1) });
    await zorva.invoke('plugin:menu|set_text', { rid: show, text: 'Focus window' });
    await tray('set_tooltip', { rid: made.rid, tooltip: 'Busy' });
    await tray('set_title', { rid: made.rid, title: 'Workspace 2' });
    await tray('set_visible', { rid: made.rid, visible: false });
    await tray('set_show_menu_on_left_click', { rid: made.rid, onLeft: false });
    report({ updated: await tray('set_icon_as_template', { rid: made.rid, asTemplate: true }),
             badFlag: await tray('set_visible', { rid: made.rid, visible: 'yes' }),
             outside: await tray('set_temp_dir_path', { rid: made.rid, path: '/etc' }) });
    report({ more: await wait(clicks, 2) });
    await zorva.invoke('plugin:resources|close', { rid: made.rid });
    report({ afterClose: await tray('get_by_id', { id: 'main-tray' }) });
  )");
  EXPECT_EQ(report(), R"({"made":"main-tray","twice":{"error":"a tray icon with the id main-tray already exists"},)"
                      R"("found":true,"missing":null})");
  const auto item = host.registered(1);
  ASSERT_TRUE(item) << "the icon never registered with the watcher";
  EXPECT_EQ(host.property(*item, "Id"), "'main-tray'");
  EXPECT_EQ(host.property(*item, "Title"), "'Workspace'");
  EXPECT_EQ(host.property(*item, "Status"), "'Active'");
  EXPECT_EQ(host.property(*item, "ToolTip"), "('', [], 'ZORVA', '')");
  EXPECT_EQ(host.property(*item, "ItemIsMenu"), "true");
  EXPECT_EQ(host.property(*item, "Menu"), "'" + item->path + "/Menu'");
  // ARGB in network order: opaque red, then half-transparent blue.
  EXPECT_EQ(host.property(*item, "IconPixmap"), "[(2, 1, [0xff, 0xff, 0x00, 0x00, 0x80, 0x00, 0x00, 0xff])]");
  // The same icon as a file, for hosts that read icons from files.
  const std::string folder = host.property(*item, "IconThemePath");
  const std::string name = host.property(*item, "IconName");
  const std::filesystem::path icon_file =
      std::filesystem::path(folder.substr(1, folder.size() - 2)) / (name.substr(1, name.size() - 2) + ".png");
  EXPECT_TRUE(std::filesystem::exists(icon_file)) << icon_file;
  EXPECT_EQ(host.menu(*item),
            "1 Show window {[['Control', 'Shift', 'w']]}\n"
            "2 Mute[checkmark=0]\n"
            "3 (separator)\n"
            "4 More\n"
            "  5 Later (disabled)\n"
            "6 Picture (icon " +
                std::to_string(std::filesystem::file_size(icon_file)) + " bytes)\n");

  host.call(*item, "Activate", g_variant_new("(ii)", 10, 20));
  EXPECT_EQ(report(), R"({"clicks":[{"id":"main-tray","type":"Click","button":"Left","buttonState":"Up",)"
                      R"("position":{"x":10,"y":20}}]})");
  host.click_menu(*item, 2);
  EXPECT_EQ(report(), R"({"chosen":[{"id":"mute","checked":true}]})");
  EXPECT_EQ(report(), R"({"updated":null,"badFlag":{"error":"`visible` must be a boolean"},)"
                      R"("outside":{"error":"forbidden path: /etc"}})");
  EXPECT_EQ(host.property(*item, "Status"), "'Passive'");
  EXPECT_EQ(host.property(*item, "ToolTip"), "('', [], 'Busy', '')");
  EXPECT_EQ(host.property(*item, "Title"), "'Workspace 2'");
  EXPECT_EQ(host.property(*item, "ItemIsMenu"), "false");
  // The menu follows its items: a new text, and the check item's new state.
  const std::string menu = host.menu(*item);
  EXPECT_NE(menu.find("1 Focus window"), std::string::npos) << menu;
  EXPECT_NE(menu.find("2 Mute[checkmark=1]"), std::string::npos) << menu;

  // A host that restarts gets the icon again.
  host.restart_watcher();
  EXPECT_EQ(host.registered(2), item);
  host.call(*item, "ContextMenu", g_variant_new("(ii)", 5, 6));
  EXPECT_EQ(report(), R"({"more":[{"id":"main-tray","type":"Click","button":"Left","buttonState":"Up",)"
                      R"("position":{"x":10,"y":20}},{"id":"main-tray","type":"Click","button":"Right",)"
                      R"("buttonState":"Up","position":{"x":5,"y":6}}]})");
  // Closing the handle takes the icon off the bus and its file off the disk.
  EXPECT_EQ(report(), R"({"afterClose":null})");
  EXPECT_FALSE(host.on_bus(item->name));
  EXPECT_FALSE(std::filesystem::exists(icon_file));
}

// Icon files go into the folder the page chose for them, even after another
// program swapped that folder for a link to somewhere else.
TEST_F(WindowTest, TrayIconFilesStayInTheChosenFolderWhenItIsSwappedForALink) {
  TrayHost host(/*with_watcher=*/true);
  TempDir dir;
  make_dirs(dir / "A/icons");
  make_dirs(dir / "outside");
  ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "A/swap").c_str()), 0);
  start(std::string(kAwaitMarkers) + kTrayHelpers + "const A = " + js(dir / "A") + R"(;
    await zorva.invoke('plugin:dialog|open', { options: { directory: true, recursive: true } });
    const red = await zorva.invoke('plugin:image|new', { rgba: [255, 0, 0, 255], width: 1, height: 1 });
    const blue = await zorva.invoke('plugin:image|new', { rgba: [0, 0, 255, 255], width: 1, height: 1 });
    const made = await tray('new', { options: { id: 'swapped', icon: red, tempDirPath: A + '/icons' } });
    await report({ made: made.id });
    await wait(clicks, 1);  // the test swaps the folder, then clicks
    report({ icon: await tray('set_icon', { rid: made.rid, icon: blue }) });
  )");
  choose(dir / "A/");
  EXPECT_EQ(report(), R"({"made":"swapped"})");
  const auto item = host.registered(1);
  ASSERT_TRUE(item);
  ASSERT_EQ(::renameat2(AT_FDCWD, (dir / "A/icons").c_str(), AT_FDCWD, (dir / "A/swap").c_str(), RENAME_EXCHANGE), 0);
  host.call(*item, "Activate", g_variant_new("(ii)", 1, 1));
  EXPECT_EQ(report(), R"({"icon":null})");
  const auto pngs = [](const std::string& folder) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) count += entry.path().extension() == ".png";
    return count;
  };
  EXPECT_EQ(pngs(dir / "outside"), 0) << "an icon file was written through the link";
  EXPECT_EQ(pngs(dir / "A/swap"), 1) << "the new icon, in the folder that was chosen (now under another name)";
}

int open_descriptors(pid_t pid) {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
    ++count;
  return count;
}

// However many icons a page shows, they share one connection to the bus
// (one descriptor), each registered and answering at a path of its own. A
// page holds at most 32; removing one takes it off the host while the others
// stay, and makes room for another.
TEST_F(WindowTest, TrayIconsShareOneBusConnectionAndAPageHoldsAtMost32) {
  TrayHost host(/*with_watcher=*/true);
  start(std::string(kAwaitMarkers) + kTrayHelpers + R"(
    const first = await tray('new', { options: { id: 'icon-0', tooltip: 'tip 0' } });
    await report({ first: first.id });
    await wait(clicks, 1);
    let made = 1;
    for (let i = 1; i < 32; ++i) made += !!(await tray('new', { options: { id: 'icon-' + i, tooltip: 'tip ' + i } })).id;
    await report({ made, over: await tray('new', { options: { id: 'one-too-many' } }) });
    await wait(clicks, 2);
    await tray('remove_by_id', { id: 'icon-5' });
    report({ again: (await tray('new', { options: { id: 'again' } })).id,
             gone: await tray('get_by_id', { id: 'icon-5' }) });
  )");
  EXPECT_EQ(report(), R"({"first":"icon-0"})");
  const auto first = host.registered(1);
  ASSERT_TRUE(first);
  const int with_one = open_descriptors(app->pid());
  host.call(*first, "Activate", g_variant_new("(ii)", 0, 0));
  EXPECT_EQ(report(), R"({"made":32,"over":{"error":"this page already holds 32 tray icons, the most one page )"
                      R"(may hold; remove some first"}})");
  EXPECT_LE(open_descriptors(app->pid()), with_one + 2) << "31 more icons took descriptors of their own";

  std::vector<TrayItem> items;
  for (std::size_t n = 1; n <= 32; ++n) {
    const auto item = host.registered(n);
    ASSERT_TRUE(item) << "icon " << n << " never registered";
    items.push_back(*item);
  }
  for (std::size_t n = 0; n < items.size(); ++n) {
    EXPECT_EQ(items[n].name, first->name) << "every icon on the one connection";
    EXPECT_EQ(host.property(items[n], "Id"), "'icon-" + std::to_string(n) + "'");
    EXPECT_EQ(host.property(items[n], "ToolTip"), "('', [], 'tip " + std::to_string(n) + "', '')");
  }

  host.call(*first, "Activate", g_variant_new("(ii)", 0, 0));
  EXPECT_EQ(report(), R"({"again":"again","gone":null})");
  // Hosts forget an item when its name leaves the bus: the old name goes, and
  // the 31 that stay (and the new one) register again under a new one.
  for (int tries = 0; tries < 200 && host.on_bus(first->name); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_FALSE(host.on_bus(first->name));
  // (The new icon may first register on the old name, before the move.)
  std::vector<TrayItem> moved;
  for (std::size_t n = 33; moved.size() < 32 && n <= 33 + 32; ++n) {
    const auto item = host.registered(n);
    ASSERT_TRUE(item) << "registration " << n << " never came";
    if (item->name != first->name) moved.push_back(*item);
  }
  ASSERT_EQ(moved.size(), 32u);
  std::set<std::string> ids;
  for (const auto& item : moved) ids.insert(host.property(item, "Id"));
  EXPECT_EQ(ids.size(), 32u);
  EXPECT_FALSE(ids.contains("'icon-5'"));
  EXPECT_TRUE(ids.contains("'again'"));
}

TEST_F(WindowTest, WithoutATrayHostANewTrayIconFailsClearly) {
  TrayHost host(/*with_watcher=*/false);
  start(std::string(kAwaitMarkers) + kTrayHelpers + R"(
    report({ made: await tray('new', { options: { id: 'lonely', tooltip: 'x' } }),
             found: await tray('get_by_id', { id: 'lonely' }) });
  )");
  EXPECT_EQ(report(), R"({"made":{"error":"no tray host is running: nothing on the session bus answers as )"
                      R"(org.kde.StatusNotifierWatcher"},"found":null})");
}

}  // namespace
}  // namespace zorva::test
