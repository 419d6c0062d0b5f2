// Files and folders dragged onto the window from another program, with the
// pointer as a user would (XTEST through xdotool): the page hears the drag,
// and what was dropped joins the file scope.

#include "support/temp_dir.h"
#include "window/drag_helpers.h"
#include "window/window_fixture.h"

namespace zorva::test {
namespace {

// The page reports every drag event, then, after the drop, what the scope admits.
std::string drop_page(const std::string& dir) {
  return std::string(WindowTest::kAwaitMarkers) + "const dir = " + js(dir) + ";\n" + R"(
    const seen = [];
    let dropped = null, entered = null;
    for (const name of ['drag-enter', 'drag-over', 'drag-drop', 'drag-leave'])
      await zorva.listen(name, ({ event, payload }) => {
        if (seen[seen.length - 1] !== event) seen.push(event);
        if (event === 'drag-drop') dropped = payload;
        if (event === 'drag-enter') entered = payload;
      });
    report('listening');
    for (let i = 0; i < 800 && !dropped; ++i) await new Promise((r) => setTimeout(r, 25));
    const admitted = {};
    for (const path of ['notes.txt', 'folder/inner/deep.txt', 'folder/.hidden/x', 'other.txt'])
      admitted[path] = await zorva.invoke('test_in_scope', { path: dir + '/' + path });
    const inside = (position) => !!position && position.x >= 0 && position.x < innerWidth && position.y >= 0
      && position.y < innerHeight && position.x + position.y > 0;
    report({ seen, paths: dropped && dropped.paths, inside: inside(dropped && dropped.position),
             enteredWithThem: JSON.stringify(entered && entered.paths) === JSON.stringify(dropped && dropped.paths),
             enteredInside: inside(entered && entered.position), admitted });
  )";
}

TEST_F(WindowTest, DroppedFilesAndFoldersReachThePageAndTheScope) {
  TempDir dir;
  make_dirs(dir / "folder/inner");
  make_dirs(dir / "folder/.hidden");
  // A name that is not UTF-8 reaches the page with U+FFFD in place of its bad byte.
  for (const char* file : {"notes.txt", "folder/inner/deep.txt", "folder/.hidden/x", "other.txt", "x\xffy.txt"})
    write_text(dir / file, "");
  start(drop_page(dir.path()));
  EXPECT_EQ(report(), "\"listening\"");
  const std::string target = app->window_id();
  std::unique_ptr<AppProcess> source;
  const std::string source_id = start_drag_source(source, {dir / "notes.txt", dir / "folder", dir / "x\xffy.txt"});
  ASSERT_FALSE(source_id.empty());
  drag(source_id, target, true);  // over the window and back out: nothing dropped
  drag(source_id, target);
  EXPECT_EQ(report(),
            R"({"seen":["drag-enter","drag-over","drag-leave","drag-enter","drag-over","drag-drop"],"paths":[)" +
                js(dir / "notes.txt") + "," + js(dir / "folder") + "," + js(dir / "x\xEF\xBF\xBDy.txt") +
                R"(],"inside":true,"enteredWithThem":true,"enteredInside":true,)"
                R"("admitted":{"notes.txt":true,"folder/inner/deep.txt":true,)"
                R"("folder/.hidden/x":false,"other.txt":false}})");
}

// What the user drops, the file-system service then reads and writes, as
// the page's own code would; a file beside the dropped ones stays refused.
TEST_F(WindowTest, DroppedFilesAndFoldersCanBeReadAndWrittenThroughTheFileService) {
  TempDir dir;
  make_dirs(dir / "folder/inner");
  write_text(dir / "notes.txt", "first");
  write_text(dir / "folder/inner/deep.txt", "deep");
  write_text(dir / "other.txt", "not dropped");
  start(std::string(kAwaitMarkers) + "const dir = " + js(dir.path()) + ";\n" + R"(
    const fs = await import('/api/fs.js');
    let dropped = null;
    await zorva.listen('drag-drop', ({ payload }) => { dropped = payload; });
    report('listening');
    for (let i = 0; i < 800 && !dropped; ++i) await new Promise((r) => setTimeout(r, 25));
    const r = {};
    r.notes = await settle(fs.readTextFile(dir + '/notes.txt'));
    r.rewrite = await settle(fs.writeTextFile(dir + '/notes.txt', 'second'));
    r.deep = await settle(fs.readTextFile(dir + '/folder/inner/deep.txt'));
    r.made = await settle(fs.writeTextFile(dir + '/folder/inner/new.txt', 'made'));
    r.listed = await settle(fs.readDir(dir + '/folder/inner').then((l) => l.map((e) => e.name).sort()));
    r.beside = await settle(fs.readTextFile(dir + '/other.txt'));
    r.besideWrite = await settle(fs.writeTextFile(dir + '/new-beside.txt', 'x'));
    report(r);
  )");
  EXPECT_EQ(report(), "\"listening\"");
  std::unique_ptr<AppProcess> source;
  const std::string source_id = start_drag_source(source, {dir / "notes.txt", dir / "folder"});
  ASSERT_FALSE(source_id.empty());
  drag(source_id, app->window_id());
  EXPECT_EQ(report(), R"({"notes":{"ok":"first"},"rewrite":{"ok":null},"deep":{"ok":"deep"},"made":{"ok":null},)"
                      R"("listed":{"ok":["deep.txt","new.txt"]},"beside":{"error":"forbidden path: )" +
                          (dir / "other.txt") + R"("},"besideWrite":{"error":"forbidden path: )" +
                          (dir / "new-beside.txt") + R"("}})");
  EXPECT_EQ(read_text(dir / "notes.txt"), "second");
  EXPECT_EQ(read_text(dir / "folder/inner/new.txt"), "made");
  EXPECT_FALSE(exists(dir / "new-beside.txt"));
}

TEST_F(WindowTest, ADropOnAPageOfAnotherOriginAdmitsNothing) {
  TempDir dir;
  write_text(dir / "notes.txt", "");
  std::string foreign = server->url();
  foreign.replace(foreign.find("127.0.0.1"), 9, "localhost");
  // The foreign page takes the drop, then hands the window back to the start
  // origin, whose page asks the scope.
  server->set_file("/foreign.html", R"(<!doctype html><body style="height:100vh"><script>
    fetch(')" + server->url() + R"(report', { method: 'POST', mode: 'no-cors', body: '"foreign"' });
    setTimeout(() => { location.href = ')" +
                                        server->url() + R"(?after-drop'; }, 6000);
  </script>)");
  start(R"(
    if (location.search !== '?after-drop') { location.href = ')" +
        foreign + R"(foreign.html'; return; }
    report({ admitted: await zorva.invoke('test_in_scope', { path: )" +
        js(dir / "notes.txt") + R"( }) });
  )");
  EXPECT_EQ(report(), "\"foreign\"");
  std::unique_ptr<AppProcess> source;
  const std::string source_id = start_drag_source(source, {dir / "notes.txt"});
  ASSERT_FALSE(source_id.empty());
  drag(source_id, app->window_id());
  EXPECT_EQ(report(), R"({"admitted":false})");
}

TEST_F(WindowTest, WithDropsOffThePagesOwnDragAndDropSeesTheFiles) {
  TempDir dir;
  write_text(dir / "notes.txt", "");
  ::setenv("ZORVA_TEST_NO_DROPS", "1", 1);  // the window entry's dragDropEnabled: false
  start(std::string(kAwaitMarkers) + R"(
    const shell = [];
    await zorva.listen('drag-drop', () => shell.push('drag-drop'));
    document.addEventListener('dragover', (e) => e.preventDefault());
    document.addEventListener('drop', async (e) => {
      e.preventDefault();
      const types = [...e.dataTransfer.types];
      await new Promise((r) => setTimeout(r, 300));
      report({ page: types.includes('text/uri-list'), shell, admitted: await zorva.invoke('test_in_scope', { path: )" +
        js(dir / "notes.txt") + R"( }) });
    });
    report('listening');
  )");
  ::unsetenv("ZORVA_TEST_NO_DROPS");
  EXPECT_EQ(report(), "\"listening\"");
  std::unique_ptr<AppProcess> source;
  const std::string source_id = start_drag_source(source, {dir / "notes.txt"});
  ASSERT_FALSE(source_id.empty());
  drag(source_id, app->window_id());
  // The engine hands the drop to the page as a browser would (a uri list); the
  // shell neither reports it nor admits the file.
  EXPECT_EQ(report(), R"({"page":true,"shell":[],"admitted":false})");
}

}  // namespace
}  // namespace zorva::test
