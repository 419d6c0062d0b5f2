// Files and folders dragged onto the window from another program, with the
// pointer as a user would (XTEST through xdotool): the page hears the drag,
// and what was dropped joins the file scope.

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "shell/dropped_files.h"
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

// Nor does the page's own drag and drop get any file of it.
TEST_F(WindowTest, ADropOnAPageOfAnotherOriginAdmitsNothing) {
  TempDir dir;
  write_text(dir / "notes.txt", "");
  std::string foreign = server->url();
  foreign.replace(foreign.find("127.0.0.1"), 9, "localhost");
  // The foreign page takes the drop, as a drop zone would, then says what its
  // own drag and drop got and hands the window back to the start origin,
  // whose page asks the scope.
  server->set_file("/foreign.html", R"(<!doctype html><body style="height:100vh"><script>
    const tell = (body) => fetch(')" + server->url() +
                                        R"(report', { method: 'POST', mode: 'no-cors', body: JSON.stringify(body) });
    let drops = 0, files = 0;
    addEventListener('dragover', (e) => e.preventDefault());
    addEventListener('drop', (e) => { e.preventDefault(); ++drops; files += e.dataTransfer.files.length; });
    tell('foreign');
    setTimeout(() => tell({ drops, files }).finally(() => { location.href = ')" +
                                        server->url() + R"(?after-drop'; }), 6000);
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
  EXPECT_EQ(report(), R"({"drops":0,"files":0})");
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

// A page's own drop zone, as any web page writes one: it fills the view, and
// reports each HTML drag event it gets (the engine's own marked as such), the
// first dragenter's dataTransfer, and at the drop what its dataTransfer
// holds. It takes a drag (cancels dragover) only once the app's "drag-drop"
// event has told of an earlier drop.
constexpr const char* kDropZonePage = R"(
    document.body.style.margin = '0';
    const zone = document.body.appendChild(Object.assign(document.createElement('div'), { id: 'zone' }));
    zone.style.cssText = 'position:fixed;inset:0';
    const seen = [], pathDrops = [];
    let accepting = false, entered = null;
    const note = (e) => {
      const name = (e.isTrusted ? 'engine-' : '') + e.type;
      if (seen[seen.length - 1] !== name) seen.push(name);
    };
    zone.addEventListener('dragenter', (e) => {
      note(e);
      entered ??= { types: [...e.dataTransfer.types], files: e.dataTransfer.files.length };
    });
    zone.addEventListener('dragover', (e) => { note(e); if (accepting) e.preventDefault(); });
    zone.addEventListener('dragleave', note);
    const content = async (file) => {
      if (file.type === 'image/png') return [...new Uint8Array(await file.arrayBuffer())].join(',');
      const text = await file.text();
      return text.length < 100 ? text : /^x+end$/.test(text) ? 'x…end' : 'garbled';
    };
    zone.addEventListener('drop', async (e) => {
      note(e);
      e.preventDefault();
      const t = e.dataTransfer, files = [...t.files];
      report({ seen, entered, types: [...t.types], isDataTransfer: t instanceof DataTransfer, onZone: e.target === zone,
               files: await Promise.all(files.map(async (f) => [f.name, f.size, f.type, await content(f)])),
               items: [...t.items].map((item) => item.kind + ' ' + item.type).join(),
               notesModified: files[0] && files[0].lastModified, pathDrops });
    });
    await zorva.listen('drag-drop', ({ payload }) => { pathDrops.push(payload.paths.length); accepting = true; });
    addEventListener('keydown', (e) => report({ key: e.key }));
    report('listening');
)";

// Files dragged from another program reach a page's own drop zone as a
// browser hands them over: during the drag only that files come, and the
// drop, once the zone took the drag, with each file's name, size, type and
// content. A folder is a File of nothing; a file past the drop's bound is
// left out while the others still come, and the app's own event names
// every path.
TEST_F(WindowTest, DroppedFilesReachThePagesOwnDropZoneAsFiles) {
  TempDir dir;
  make_dirs(dir / "folder");
  write_text(dir / "folder/inside.txt", "inside");
  write_text(dir / "notes.txt", "hello");
  const timespec modified[2] = {{1600000000, 123000000}, {1600000000, 123000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "notes.txt").c_str(), modified, 0), 0);
  write_text(dir / "data.json", R"({"a":1})");
  write_text(dir / "pixels.png", std::string("\x89PNG\r\n\x1a\n\x00\xff", 10));
  write_text(dir / "caf\xe9.txt", "latin");
  write_text(dir / "huge.bin", "");
  std::filesystem::resize_file(dir / "huge.bin", shell::kMostDroppedFileBytes + 1);  // sparse: nothing written
  write_text(dir / "large.txt", std::string(3 * 1024 * 1024 - 3, 'x') + "end");
  write_text(dir / "empty.txt", "");
  start(std::string(kAwaitMarkers) + kDropZonePage);
  EXPECT_EQ(report(), "\"listening\"");
  std::unique_ptr<AppProcess> source;
  const std::string source_id =
      start_drag_source(source, {dir / "notes.txt", dir / "data.json", dir / "pixels.png", dir / "caf\xe9.txt",
                                 dir / "folder", dir / "huge.bin", dir / "large.txt", dir / "empty.txt"});
  ASSERT_FALSE(source_id.empty());
  drag(source_id, app->window_id(), true);  // over the zone and back out
  drag(source_id, app->window_id());        // dropped, but the zone does not take it
  drag(source_id, app->window_id());        // dropped and taken
  EXPECT_EQ(
      report(),
      R"({"seen":["dragenter","dragover","dragleave","dragenter","dragover","dragleave","dragenter","dragover",)"
      R"("drop"],"entered":{"types":["Files"],"files":0},"types":["Files"],"isDataTransfer":true,"onZone":true,)"
      R"("files":[["notes.txt",5,"text/plain","hello"],["data.json",7,"application/json","{\"a\":1}"],)"
      R"(["pixels.png",10,"image/png","137,80,78,71,13,10,26,10,0,255"],["caf)"
      "\xEF\xBF\xBD"
      R"(.txt",5,"text/plain","latin"],["folder",0,"",""],["large.txt",3145728,"text/plain","x…end"],)"
      R"(["empty.txt",0,"text/plain",""]],"items":"file text/plain,file application/json,file image/png,)"
      R"(file text/plain,file ,file text/plain,file text/plain","notesModified":1600000000123,"pathDrops":[8,8]})");
  // The window still takes the user's keys.
  run_command("xdotool windowactivate --sync " + app->window_id() + "; xdotool key --clearmodifiers k");
  EXPECT_EQ(report(), R"({"key":"k"})");
}

// The page's drag and drop of its own stays the engine's, before and after
// the shell has taken a drag of files: a box dragged onto the zone arrives
// with what its dragstart put in, and a link dragged there with its address,
// which the shell does not take for a drop of its own.
TEST_F(WindowTest, ThePagesOwnDragAndDropWithinThePageIsTheEngines) {
  TempDir dir;
  write_text(dir / "notes.txt", "hello");
  start(std::string(kAwaitMarkers) + "const linked = " + js(server->url() + "linked.html") + ";\n" + R"(
    document.body.style.margin = '0';
    document.body.innerHTML = '<div id=box draggable=true style="position:fixed;left:0;top:0;bottom:0;width:50vw"></div>'
      + '<div id=zone style="position:fixed;right:0;top:0;bottom:0;width:50vw"></div>';
    box.addEventListener('dragstart', (e) => e.dataTransfer.setData('text/plain', 'moved'));
    const seen = [];
    let pathDrops = 0;
    await zorva.listen('drag-drop', () => ++pathDrops);
    for (const type of ['dragenter', 'dragover', 'dragleave', 'drop'])
      zone.addEventListener(type, (e) => {
        e.preventDefault();
        const name = (e.isTrusted ? 'engine-' : '') + type;
        if (seen[seen.length - 1] !== name) seen.push(name);
        if (type !== 'drop') return;
        const t = e.dataTransfer, link = t.getData('text/uri-list');
        report({ seen: seen.splice(0), files: t.files.length, text: t.getData('text/plain'),
                 ...(link && { linked: link === linked, pathDrops }) });
        // Next, a link in the box's place.
        if (!e.isTrusted)
          box.replaceWith(Object.assign(document.createElement('a'), { id: 'box', href: linked, textContent: 'link',
                                                                       style: box.style.cssText + ';display:block' }));
      });
    report('listening');
  )");
  EXPECT_EQ(report(), "\"listening\"");
  // Taken now: an in-page drag makes windows of the app's own that bear its name.
  const std::string window = app->window_id();
  drag_within(window);
  EXPECT_EQ(report(), R"({"seen":["engine-dragenter","engine-dragover","engine-drop"],"files":0,"text":"moved"})");
  std::unique_ptr<AppProcess> source;
  const std::string source_id = start_drag_source(source, {dir / "notes.txt"});
  ASSERT_FALSE(source_id.empty());
  drag(source_id, window);
  EXPECT_EQ(report(), R"({"seen":["dragenter","dragover","drop"],"files":1,"text":""})");
  source.reset();
  drag_within(window);
  EXPECT_EQ(report(), R"({"seen":["engine-dragenter","engine-dragover","engine-drop"],"files":0,"text":)" +
                          js(server->url() + "linked.html") + R"(,"linked":true,"pathDrops":1})");
}

// The pointer's place is the page's CSS pixels, whatever the zoom: a drop at
// the window's middle lands on a small box in the middle of a zoomed page.
TEST_F(WindowTest, ADropOnAZoomedPageLandsUnderThePointer) {
  TempDir dir;
  write_text(dir / "notes.txt", "hello");
  start(std::string(kAwaitMarkers) + R"(
    const base = innerWidth;
    document.body.innerHTML = '<div id=box style="position:fixed;left:calc(50vw - 40px);top:calc(50vh - 40px);width:80px;height:80px"></div>';
    addEventListener('dragover', (e) => e.preventDefault());
    const near = (p) => Math.abs(p.x - innerWidth / 2) < 3 && Math.abs(p.y - innerHeight / 2) < 3;
    let dropped = null, position = null;
    const tell = () => dropped && position && report({ ...dropped, pathAtMiddle: near(position) });
    await zorva.listen('drag-drop', ({ payload }) => { position = payload.position; tell(); });
    addEventListener('drop', (e) => {
      e.preventDefault();
      dropped = { target: e.target.id, files: e.dataTransfer.files.length, eventAtMiddle: near({ x: e.clientX, y: e.clientY }) };
      tell();
    });
    report('listening');
    for (let i = 0; i < 400 && base / innerWidth < 1.2; ++i) await new Promise((r) => setTimeout(r, 25));
    report({ zoomed: base / innerWidth >= 1.2 });
  )");
  EXPECT_EQ(report(), "\"listening\"");
  run_command("xdotool windowactivate --sync " + app->window_id() +
              "; xdotool key --clearmodifiers ctrl+equal ctrl+equal ctrl+equal ctrl+equal");
  EXPECT_EQ(report(), R"({"zoomed":true})");
  std::unique_ptr<AppProcess> source;
  const std::string source_id = start_drag_source(source, {dir / "notes.txt"});
  ASSERT_FALSE(source_id.empty());
  drag(source_id, app->window_id());
  EXPECT_EQ(report(), R"({"target":"box","files":1,"eventAtMiddle":true,"pathAtMiddle":true})");
}

}  // namespace
}  // namespace zorva::test
