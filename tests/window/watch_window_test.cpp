// Change events, emitted on the watcher thread, reaching a page listener.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "support/temp_dir.h"
#include "window/window_fixture.h"

namespace zorva::test {
namespace {

TEST_F(WindowTest, PageReceivesFsChangeFromAWatch) {
  TempDir dir;
  const std::string real = std::filesystem::canonical(dir.path()).string();
  start("const dir = " + js(dir.path()) + ";\n" + R"(
    // Reports travel as separate requests and may overtake each other: one kind only.
    await zorva.listen('fs-change', (e) => { if (e.payload.kind === 'Create(File)') report(e.payload); });
    report({ watch: await zorva.invoke('watch_directory', { path: dir, app: 'ignored' }) });
  )");
  ASSERT_EQ(report(), R"({"watch":null})");
  write_text(dir / "x.txt", "");
  EXPECT_EQ(report(), R"j({"kind":"Create(File)","paths":[)j" + js(real + "/x.txt") + "]}");
}

// workspace.watchDirectory: each handler hears the changes in its own folder until it stops;
// a watch that fails rejects and leaves no handler behind.
TEST_F(WindowTest, FsWatchHandsEachChangeToItsFolderUntilStopped) {
  TempDir dir;
  make_dirs(dir / "a");
  make_dirs(dir / "b");
  const std::string real = std::filesystem::canonical(dir.path()).string();
  start("const dir = " + js(real) + ";\n" + R"(
    const workspace = await import('/api/workspace.js');
    const heard = { a: [], b: [], failed: 0 };
    const created = (into) => ({ kind, paths }) => { if (kind === 'Create(File)') into.push(paths[0]); };
    const stopA = await workspace.watchDirectory(dir + '/a', created(heard.a));
    await workspace.watchDirectory(dir + '/b/', created(heard.b));
    const refused = await workspace.watchDirectory(dir + '/missing', () => { heard.failed += 1; }).catch((e) => String(e));
    report({ refused: refused.startsWith('Error') || refused.length > 0 });
    while (heard.a.length === 0 || heard.b.length === 0) await new Promise((r) => setTimeout(r, 10));
    stopA();
    report('stopped');
    while (heard.b.length < 2) await new Promise((r) => setTimeout(r, 10));
    await new Promise((r) => setTimeout(r, 300));
    report(heard);
  )");
  ASSERT_EQ(report(), R"({"refused":true})");
  write_text(dir / "a/1.txt", "");
  write_text(dir / "b/1.txt", "");
  ASSERT_EQ(report(), R"("stopped")");
  write_text(dir / "a/2.txt", "");
  write_text(dir / "b/2.txt", "");
  EXPECT_EQ(report(), R"({"a":[)" + js(real + "/a/1.txt") + R"(],"b":[)" + js(real + "/b/1.txt") + "," +
                          js(real + "/b/2.txt") + R"(],"failed":0})");
}

// The neighbours of a watched path: "/." at the end is the folder itself; a
// NUL and a dangling link are refused and leave no handler, a FIFO is watched
// without being opened (nothing blocks); and a
// flood of 10,000 changes in one folder never reaches the other's handler
// with its paths (only a missed-changes record, which goes to every watch).
TEST_F(WindowTest, FsWatchNeighboursAndAFloodKeepEachHandlerToItsFolder) {
  TempDir dir;
  make_dirs(dir / "a");
  make_dirs(dir / "b");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
  const std::string real = std::filesystem::canonical(dir.path()).string();
  start("const dir = " + js(real) + ";\n" + R"(
    const workspace = await import('/api/workspace.js');
    const seen = { a: 0, b: 0, bForeign: 0, missed: 0, refusedCalled: 0 };
    await workspace.watchDirectory(dir + '/a/.', ({ paths }) => { seen.a += paths.length > 0 ? 1 : 0; });
    await workspace.watchDirectory(dir + '/b/', ({ paths }) => {
      if (paths.length === 0) seen.missed += 1;
      else if (paths.some((p) => !p.startsWith(dir + '/b/'))) seen.bForeign += 1;
      else seen.b += 1;
    });
    const tried = [];
    for (const path of [dir + '/a\u0000x', dir + '/dangling'])
      tried.push(await workspace.watchDirectory(path, () => { seen.refusedCalled += 1; }).then(() => 'watching', () => 'refused'));
    // A FIFO is watched as any file is, without being opened.
    tried.push(await workspace.watchDirectory(dir + '/fifo', () => {}).then(() => 'watching', () => 'refused'));
    report(tried);
    while (seen.b === 0) await new Promise((r) => setTimeout(r, 10));
    await new Promise((r) => setTimeout(r, 1000));
    report({ a: seen.a > 0, b: seen.b > 0, bForeign: seen.bForeign, refusedCalled: seen.refusedCalled });
  )");
  ASSERT_EQ(report(), R"(["refused","refused","watching"])");
  for (int i = 0; i < 10000; ++i) write_text(dir / ("a/" + std::to_string(i)), "");
  write_text(dir / "b/last.txt", "");
  EXPECT_EQ(report(), R"({"a":true,"b":true,"bForeign":0,"refusedCalled":0})");
}

// Changes carry real paths; a folder watched through a link still hears them.
TEST_F(WindowTest, FsWatchThroughALinkStillHearsItsChanges) {
  TempDir dir;
  make_dirs(dir / "real");
  std::filesystem::create_directory_symlink(dir / "real", dir / "link");
  const std::string real = std::filesystem::canonical(dir.path()).string();
  start("const link = " + js(dir / "link") + ";\n" + R"(
    const workspace = await import('/api/workspace.js');
    await workspace.watchDirectory(link, ({ kind, paths }) => { if (kind === 'Create(File)') report(paths); });
    report('watching');
  )");
  ASSERT_EQ(report(), R"("watching")");
  write_text(dir / "real/x.txt", "");
  EXPECT_EQ(report(), "[" + js(real + "/real/x.txt") + "]");
}

// A watch belongs to the document that started it: a page that watches on
// load and is reloaded four times hears of each change once, not five times.
TEST_F(WindowTest, WatchesEndWithTheirDocument) {
  TempDir dir;
  const std::string real = std::filesystem::canonical(dir.path()).string();
  start("const dir = " + js(dir.path()) + ";\n" + R"(
    let seen = 0;
    await zorva.listen('fs-change', (e) => { if (e.payload.kind === 'Create(File)') seen += 1; });
    await zorva.invoke('watch_directory', { path: dir });
    const loads = Number(sessionStorage.getItem('loads') || '0') + 1;
    sessionStorage.setItem('loads', String(loads));
    if (loads < 5) { location.reload(); return; }
    report('ready');
    while (seen === 0) await new Promise((r) => setTimeout(r, 10));
    await new Promise((r) => setTimeout(r, 500));
    report({ loads, seen });
  )");
  ASSERT_EQ(report(), R"("ready")");
  write_text(dir / "x.txt", "");
  EXPECT_EQ(report(), R"({"loads":5,"seen":1})");
}

TEST_F(WindowTest, WatchErrorsReachThePage) {
  TempDir dir;
  start("const none = " + js(dir / "none") + ";\n" + R"(
    report([await zorva.invoke('watch_directory', { path: none }).catch((e) => e),
            await zorva.invoke('watch_directory', { path: '' }).catch((e) => e)]);
  )");
  EXPECT_EQ(report(), "[" + js("No path was found. about [\"" + (dir / "none") + "\"]") +
                          R"(,"No path was found. about [\"\"]"])");
}

// Values reach the page's script as data: a file name and an event payload
// made to break out of a string or a script stay exactly what they were.
TEST_F(WindowTest, HostileTextsStayInertData) {
  TempDir dir;
  const std::string real = std::filesystem::canonical(dir.path()).string();
  const std::string hostile = "q\"'`</script><script>window.__pwned=1</script>\u2028\u2029${window.__pwned=2}\\";
  const std::string name = "q\"'`<script>window.__pwned=1;<\\x\u2028\u2029${window.__pwned=2}";  // no '/'
  // The page's own source sits in an HTML script element: spell "</" there as "<\/".
  std::string literal = js(hostile);
  literal.replace(literal.find("</"), 2, "<\\/");
  literal.replace(literal.find("</"), 2, "<\\/");
  start("const dir = " + js(dir.path()) + ", hostile = " + literal + ";\n" + R"(
    const seen = [];
    await zorva.listen('fs-change', (e) => { if (e.payload.kind === 'Create(File)') seen.push(e.payload.paths[0]); });
    await zorva.listen('echo', (e) => { seen.push(e.payload); });
    await zorva.invoke('watch_directory', { path: dir });
    await zorva.invoke('plugin:event|emit', { event: 'echo', payload: { text: hostile } });
    report('watching');
    for (let i = 0; i < 500 && seen.length < 2; ++i) await new Promise((r) => setTimeout(r, 10));
    report({ seen, pwned: window.__pwned === undefined ? 'no' : 'yes' });
  )");
  ASSERT_EQ(report(), R"("watching")");
  write_text(dir / name, "");
  EXPECT_EQ(report(), R"({"seen":[{"text":)" + js(hostile) + "}," + js(real + "/" + name) + R"(],"pwned":"no"})");
}

}  // namespace
}  // namespace zorva::test
