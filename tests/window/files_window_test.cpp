// The file commands as the page sees them.

#include <fstream>
#include <filesystem>

#include "support/temp_dir.h"
#include "window/window_fixture.h"

namespace zorva::test {
namespace {

// Builds a small tree, lets one page script run the file commands in sequence, and compares the
// whole report as exact text, so member order and error wording count too. The listing is taken
// before the write, which is why "new" is not in it. The write has to make new/sub itself, since
// no step creates it first. The rename then takes c.txt out of sub before sub is deleted, leaving
// d.txt alone in "new".
TEST_F(WindowTest, PageBrowsesEditsAndSeesErrorTexts) {
  TempDir dir;
  make_dirs(dir / "Zeta");
  write_text(dir / "b.txt", "bee");
  write_text(dir / "A.txt", "");
  start("const dir = " + js(dir.path()) + ";\n" + R"(
    const out = {};
    out.listing = await zorva.invoke('read_dir', { path: dir });
    await zorva.invoke('write_file', { path: dir + '/new/sub/c.txt', content: [0, 127, 255] });
    out.read = await zorva.invoke('read_file', { path: dir + '/new/sub/c.txt' });
    await zorva.invoke('rename_path', { from: dir + '/new/sub/c.txt', to: dir + '/new/d.txt' });
    await zorva.invoke('delete_path', { path: dir + '/new/sub' });
    out.after = (await zorva.invoke('read_dir', { path: dir + '/new' })).map((e) => e.name);
    out.errors = [
      await zorva.invoke('read_dir', { path: dir + '/none' }).catch((e) => e),
      await zorva.invoke('read_file', { path: dir + '/none' }).catch((e) => e),
      await zorva.invoke('get_file_url', { path: dir + '/none' }).catch((e) => e),
      await zorva.invoke('create_directory', { path: dir + '/b.txt' }).catch((e) => e),
    ];
    report(out);
  )");
  const std::string d = dir.path();
  // The folder comes before the files, though plain byte order would give A.txt, Zeta, b.txt. The
  // j delimiter is needed where the text itself holds a parenthesis followed by a quote.
  EXPECT_EQ(report(),
            R"({"listing":[{"name":"Zeta","path":")" + d + R"(/Zeta","is_dir":true,"size":4096,"extension":""},)"
            R"({"name":"A.txt","path":")" + d + R"(/A.txt","is_dir":false,"size":0,"extension":"txt"},)"
            R"({"name":"b.txt","path":")" + d + R"(/b.txt","is_dir":false,"size":3,"extension":"txt"}],)"
            R"("read":[0,127,255],"after":["d.txt"],)"
            R"("errors":["Directory not found: )" + d + R"j(/none","No such file or directory (os error 2)",)j"
            R"j("File not found","File exists (os error 17)"]})j");
}

// A Uint8Array or ArrayBuffer goes to write_file as raw bytes and means what
// the Array of its numbers means, by a bare call and through workspace.js;
// readFile answers a Uint8Array of the bytes as they came, while a bare
// read_file still answers an Array of numbers.
TEST_F(WindowTest, TypedArraysTravelAsBytesBothWays) {
  TempDir dir;
  start("const dir = " + js(dir.path()) + ";\n" + R"(
    const workspace = await import('/api/workspace.js');
    const all = Uint8Array.from({ length: 256 }, (_, i) => i);
    const large = Uint8Array.from({ length: 3 * 1024 * 1024 }, (_, i) => (i * 31 + (i >> 12)) & 255);
    const buffer = new ArrayBuffer(64);
    new Uint8Array(buffer).forEach((_, i, a) => (a[i] = 255 - i));
    const part = new Uint8Array(buffer, 8, 4);  // a view writes only its own bytes
    const same = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);
    const writes = [
      ['all', () => zorva.invoke('write_file', { path: dir + '/all.bin', content: all }), all],
      ['buffer', () => zorva.invoke('write_file', { path: dir + '/buffer.bin', content: buffer }), new Uint8Array(buffer)],
      ['part', () => zorva.invoke('write_file', { path: dir + '/part.bin', content: part }), part],
      ['large', () => workspace.writeFile(dir + '/large.bin', large), large],
      ['api buffer', () => workspace.writeFile(dir + '/api-buffer.bin', buffer), new Uint8Array(buffer)],
      ['api array', () => workspace.writeFile(dir + '/api-array.bin', [1, 256, 2]), new Uint8Array([1, 0, 2])],
    ];
    const out = {};
    for (const [name, write, expected] of writes) {
      const written = await write().then((v) => v, (e) => 'refused: ' + e);
      const path = dir + '/' + name.replace('api ', 'api-') + '.bin';
      const read = await workspace.readFile(path);
      out[name] = [written, read instanceof Uint8Array, same(read, expected)];
    }
    const bare = await zorva.invoke('read_file', { path: dir + '/part.bin' });
    out.bareRead = [Array.isArray(bare), bare];
    report(out);
  )");
  EXPECT_EQ(report(), R"({"all":[null,true,true],"buffer":[null,true,true],"part":[null,true,true],)"
                      R"("large":[null,true,true],"api buffer":[null,true,true],"api array":[null,true,true],)"
                      R"("bareRead":[true,[247,246,245,244]]})");
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(read_text(dir / "all.bin"), all);
  const std::string large = read_text(dir / "large.bin");
  ASSERT_EQ(large.size(), 3u * 1024 * 1024);
  for (std::size_t i = 0; i < large.size(); ++i)
    if (static_cast<unsigned char>(large[i]) != ((i * 31 + (i >> 12)) & 255)) FAIL() << "byte " << i << " differs";
}

// A file's bytes come back in the call's own reply, as they are, up to
// 16 MiB, and from 16 MiB by a fetch of their own: each size reads back the
// same, as a Uint8Array through workspace.js and as an Array by a bare call,
// alone and two in one turn (a batch, whose lines carry bytes as text).
TEST_F(WindowTest, ByteAnswersComeInTheirOwnReplyUpTo16MiBAndByAFetchFromThere) {
  TempDir dir;
  const std::size_t sizes[] = {0, 1, 65535, 65536, 1 << 20, (16 << 20) - 1, 16 << 20};
  for (const std::size_t size : sizes) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + (i >> 12)) & 255);
    write_text(dir / ("f" + std::to_string(size)), bytes);
  }
  start("const dir = " + js(dir.path()) + ";\n" + R"(
    const workspace = await import('/api/workspace.js');
    const fetches = () => performance.getEntriesByType('resource').filter((e) => !e.name.endsWith('/report')).length;
    const right = (read, size) => read.length === size && read.every((x, i) => x === ((i * 31 + (i >> 12)) & 255));
    const out = [];
    for (const size of [0, 1, 65535, 65536, 1 << 20, (16 << 20) - 1, 16 << 20]) {
      const path = dir + '/f' + size;
      const before = fetches();
      const bytes = await workspace.readFile(path);
      const fetched = fetches() - before;
      const list = size <= 1 << 20 ? await zorva.invoke('read_file', { path }) : [];
      out.push([size, bytes instanceof Uint8Array && right(bytes, size), fetched,
                size > 1 << 20 || (Array.isArray(list) && right(list, size))]);
    }
    const [a, b] = await Promise.all([workspace.readFile(dir + '/f65535'), workspace.readFile(dir + '/f1048576')]);
    out.push(['batch', right(a, 65535) && right(b, 1 << 20)]);
    report(out);
  )");
  EXPECT_EQ(report(), R"([[0,true,0,true],[1,true,0,true],[65535,true,0,true],[65536,true,0,true],)"
                      R"([1048576,true,0,true],[16777215,true,0,true],[16777216,true,1,true],["batch",true]])");
}

// A page that asks for many files' bytes, each in a call of its own, and
// then stays busy: the answers go on to its own process as they are made,
// and do not pile up in the window's.
TEST_F(WindowTest, ByteRepliesToABusyPageDoNotPileUpInTheWindow) {
  TempDir dir;
  write_text(dir / "two.bin", std::string(2 << 20, 'x'));
  start("const path = " + js(dir / "two.bin") + ";\n" + R"(
    const workspace = await import('/api/workspace.js');
    const reads = [];
    for (let i = 0; i < 150; ++i) {  // each in a turn of its own: each goes alone
      reads.push(workspace.readFile(path).then((bytes) => bytes.length === 2 << 20));
      await new Promise((r) => setTimeout(r, 0));
    }
    await report('asked');
    const until = Date.now() + 4000;
    while (Date.now() < until) {}
    const all = await Promise.all(reads);
    report(all.every((right) => right));
  )");
  ASSERT_EQ(report(), "\"asked\"");
  long most = 0;
  for (int i = 0; i < 30; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ifstream status("/proc/" + std::to_string(app->pid()) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmRSS:", 0) == 0) most = std::max(most, std::stol(line.substr(6)));
  }
  EXPECT_EQ(report(), "true");
  // 150 answers of 2 MiB are 300 MiB; the window is about 300 MiB with 20
  // of them as with 200.
  EXPECT_LT(most, 450L * 1024) << "KiB resident in the window while the page was busy";
}

// A call whose bytes go raw is refused as its JSON form is, with the same
// text: by the system, by the arguments' types, and in a frame that may not
// call, where nothing is written.
TEST_F(WindowTest, RawBytesAreRefusedAsTheirJsonFormIs) {
  TempDir dir;
  write_text(dir / "file.txt", "x");
  const std::string probe = R"(<script type="module">
const ipc = window[Symbol.for('zorva.ipc')];
const path = )" + js(dir / "from-frame.bin") +
                            R"(;
const outcome = (call) => call.then(() => 'written', (e) => String(e));
const results = [await outcome(ipc.invoke('write_file', { path, content: [1, 2] })),
                 await outcome(ipc.invoke('write_file', { path, content: new Uint8Array([1, 2]) }))];
fetch(')" + server->url() + R"(report', { method: 'POST', mode: 'no-cors', body: JSON.stringify({ frame: results }) });
</script>)";
  std::string source = js(probe);
  for (size_t at = 0; (at = source.find("</", at)) != std::string::npos; at += 3) source.insert(at + 1, "\\");
  start("const dir = " + js(dir.path()) + ";\n" + R"(
    const outcome = (call) => call.then(() => 'written', (e) => e);
    const pairs = [
      [dir + '/file.txt/inside.bin', [7], new Uint8Array([7])],
      [dir + '/made/empty.bin', [], new Uint8Array(0)],
    ];
    const page = [];
    for (const [path, json, bytes] of pairs) {
      page.push(await outcome(zorva.invoke('write_file', { path, content: json })));
      page.push(await outcome(zorva.invoke('write_file', { path, content: bytes })));
    }
    page.push(await outcome(zorva.invoke('write_file', { path: [47, 120], content: [1] })));
    page.push(await outcome(zorva.invoke('write_file', { path: new Uint8Array([47, 120]), content: [1] })));
    await report({ page });
    document.body.append(Object.assign(document.createElement('iframe'), { sandbox: 'allow-scripts', srcdoc: )" +
        source + R"( }));
  )");
  EXPECT_EQ(report(),
            R"j({"page":["File exists (os error 17)","File exists (os error 17)",)j"
            R"("written","written",)"
            R"("invalid args `path` for command `write_file`: invalid type: sequence, expected a path string",)"
            R"("invalid args `path` for command `write_file`: invalid type: sequence, expected a path string"]})");
  EXPECT_EQ(report(), R"({"frame":["TypeError: Load failed","TypeError: Load failed"]})");
  EXPECT_FALSE(std::filesystem::exists(dir / "from-frame.bin"));
}

}  // namespace
}  // namespace zorva::test
