// Files dragged out of the window to another program, with the pointer as a
// user would (XTEST through xdotool): the page starts the drag as the user
// presses on it, the drop site gets exactly the files, and the page hears
// what the drop site did with them. Without a button held down, or for a
// path outside the file scope, the page is refused and nothing is dragged.

#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"
#include "window/chooser_keys.h"
#include "window/drag_helpers.h"
#include "window/window_fixture.h"

namespace zorva::test {
namespace {

// The app's window and the other programs' stay clear of the screen's bottom-right corner.
constexpr std::pair<int, int> kBareCorner{1900, 1060};

constexpr const char* kNoPress =
    "a drag starts only while the user holds a pointer button down over the window, one drag for each press";

// The user's files, handed to the app at its start (they join the scope as a
// drop's do), and one beside them that was never handed over.
struct Files {
  TempDir dir;
  std::vector<std::string> handed{dir / "a.txt", dir / "b c.txt", dir / "sub"};
  std::string outside = dir / "outside.txt";
  Files() {
    write_text(handed[0], "a");
    write_text(handed[1], "b");
    make_dirs(handed[2]);
    write_text(outside, "not handed over");
  }
};

std::string js_list(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (const std::string& text : texts) out += (out.size() > 1 ? "," : "") + js(text);
  return out + "]";
}

// At the first press the page asks to drag the file outside the scope, then
// the handed files; once that drag has begun (a later call is answered) it
// asks for another from the same press, reports both refusals, then what the
// drag came to.
std::string drag_out_page(const Files& files, bool allow_move) {
  return std::string(WindowTest::kAwaitMarkers) + "const paths = " + js_list(files.handed) +
         ", outside = " + js(files.outside) + ", allowMove = " + (allow_move ? "true" : "false") + ";\n" + R"(
    const { startDrag } = await import('/api/drop.js');
    document.body.style.cssText = 'margin:0;height:100vh';
    addEventListener('pointerdown', async () => {
      const outsideScope = await settle(startDrag({ paths: [outside] }));
      const dragged = settle(startDrag({ paths, allowMove }));
      await zorva.invoke('plugin:app|name');
      const samePress = await settle(startDrag({ paths }));
      report({ outsideScope, samePress });
      report(await dragged);
    }, { once: true });
    report('ready');
  )";
}

std::string lines(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) out += text + "\n";
  return out;
}

std::string file_uri(std::string path) {
  for (std::size_t at; (at = path.find(' ')) != std::string::npos;) path.replace(at, 1, "%20");
  return "file://" + path;
}

TEST_F(WindowTest, FilesDraggedOutReachTheDropSiteAndThePageHearsWhatItDid) {
  struct Case {
    const char* target;  // how the drop site takes files (drop_target_main.cpp)
    bool allow_move;
    bool over_site;  // let go over the drop site, else over a bare part of the screen
    const char* outcome;
    enum { paths, uris, nothing } received;
  };
  const Case cases[] = {
      {"copy", false, true, "copied", Case::paths},
      {"uri-list", false, true, "copied", Case::uris},
      {"move", true, true, "moved", Case::paths},
      {"move", false, true, "cancelled", Case::nothing},  // moving was not offered
      {"copy", false, false, "cancelled", Case::nothing},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(std::string(each.target) + (each.allow_move ? " allowing a move" : "") +
                 (each.over_site ? "" : ", let go elsewhere"));
    Files files;
    server->clear_reports();
    server->set_page(drag_out_page(files, each.allow_move));
    app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY, std::vector<std::string>{}, nullptr, files.handed);
    ASSERT_EQ(report(), "\"ready\"");
    std::unique_ptr<AppProcess> target;
    const std::string target_id = start_drop_target(target, each.target);
    ASSERT_FALSE(target_id.empty());
    const std::string window = app->window_id();
    press_in(window);
    EXPECT_EQ(report(), R"({"outsideScope":{"error":"forbidden path: )" + files.outside +
                            R"("},"samePress":{"error":")" + kNoPress + R"("}})");
    carry_and_release(middle_of(window), each.over_site ? middle_of(target_id) : kBareCorner);
    EXPECT_EQ(report(), std::string(R"({"ok":")") + each.outcome + R"("})");
    std::vector<std::string> uris;
    for (const std::string& path : files.handed) uris.push_back(file_uri(path));
    EXPECT_EQ(target->output(), each.received == Case::paths  ? lines(files.handed)
                                : each.received == Case::uris ? lines(uris)
                                                              : "");
    app.reset();
  }
}

// The drag takes the button's release from the engine; the page still sees
// the next press begin, and drags again from it.
TEST_F(WindowTest, EachPressDragsAgain) {
  Files files;
  server->set_page(std::string(kAwaitMarkers) + "const paths = " + js_list({files.handed[0]}) + R"(;
    const { startDrag } = await import('/api/drop.js');
    document.body.style.cssText = 'margin:0;height:100vh';
    addEventListener('pointerdown', async () => {
      const dragged = settle(startDrag({ paths }));
      await zorva.invoke('plugin:app|name');
      report('dragging');
      report(await dragged);
    });
    report('ready');
  )");
  app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY, std::vector<std::string>{}, nullptr, files.handed);
  ASSERT_EQ(report(), "\"ready\"");
  std::unique_ptr<AppProcess> target;
  const std::string target_id = start_drop_target(target, "copy");
  ASSERT_FALSE(target_id.empty());
  const std::string window = app->window_id();
  for (int drag = 1; drag <= 2; ++drag) {
    SCOPED_TRACE(drag);
    press_in(window);
    ASSERT_EQ(report(), "\"dragging\"");
    carry_and_release(middle_of(window), middle_of(target_id));
    EXPECT_EQ(report(), R"({"ok":"copied"})");
  }
  EXPECT_EQ(target->output(), lines({files.handed[0], files.handed[0]}));
}

// A drag out let go over the app's own window is the engine's, as a drag
// within the page is: the shell takes no drop of it and admits nothing, so a
// folder the user chose with its entries only does not come back with
// everything below it.
TEST_F(WindowTest, TheAppsOwnDragDroppedOnItAdmitsNothingMore) {
  TempDir dir;
  const std::string folder = dir / "sub";
  make_dirs(folder + "/deeper");
  write_text(folder + "/top.txt", "");
  write_text(folder + "/deeper/low.txt", "");
  server->set_page(std::string(kAwaitMarkers) + "const folder = " + js(folder) + R"(;
    const { startDrag } = await import('/api/drop.js');
    const { open } = await import('/api/dialog.js');
    document.body.style.cssText = 'margin:0;height:100vh';
    const inScope = async () => ({
      top: await zorva.invoke('test_in_scope', { path: folder + '/top.txt' }),
      low: await zorva.invoke('test_in_scope', { path: folder + '/deeper/low.txt' }),
    });
    let dropped = null;
    await zorva.listen('drag-drop', ({ payload }) => { dropped = payload.paths; });
    addEventListener('pointerdown', async () => {
      const dragged = settle(startDrag({ paths: [folder] }));
      await zorva.invoke('plugin:app|name');
      report('dragging');
      const outcome = await dragged;
      for (let i = 0; i < 200 && !dropped; ++i) await new Promise((r) => setTimeout(r, 10));
      report({ outcome, dropped, after: await inScope() });
    }, { once: true });
    report({ chosen: await open({ directory: true }), before: await inScope() });
  )");
  app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY);
  choose(folder);
  EXPECT_EQ(report(), R"({"chosen":)" + js(folder) + R"(,"before":{"top":true,"low":false}})");
  const std::string window = app->window_id();
  press_in(window);
  ASSERT_EQ(report(), "\"dragging\"");
  const auto [x, y] = middle_of(window);
  carry_and_release({x, y}, {x + 200, y + 100});
  EXPECT_EQ(report(),
            R"({"outcome":{"ok":"copied"},"dropped":null,"after":{"top":true,"low":false}})");
}

// Nothing is dragged for a page that asks with no button held: from a
// timer, or from a click, whose button has come up by then.
TEST_F(WindowTest, ADragAskedForWithNoButtonHeldIsRefused) {
  Files files;
  server->set_page(std::string(kAwaitMarkers) + "const paths = " + js_list(files.handed) + R"(;
    const { startDrag } = await import('/api/drop.js');
    document.body.style.cssText = 'margin:0;height:100vh';
    const fromTimer = await settle(new Promise((r) => setTimeout(r, 100)).then(() => startDrag({ paths })));
    addEventListener('click', async () => {
      report({ fromTimer, fromClick: await settle(startDrag({ paths })) });
    }, { once: true });
    report('ready');
  )");
  app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY, std::vector<std::string>{}, nullptr, files.handed);
  ASSERT_EQ(report(), "\"ready\"");
  press_in(app->window_id());
  run_command("xdotool mouseup 1");
  const std::string refused = std::string(R"({"error":")") + kNoPress + R"("})";
  EXPECT_EQ(report(), R"({"fromTimer":)" + refused + R"(,"fromClick":)" + refused + "}");
}

}  // namespace
}  // namespace zorva::test
