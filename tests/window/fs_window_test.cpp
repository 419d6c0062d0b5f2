// The file-system service through the real window, its scope grown by a real
// open dialog: every path form, the line reader's bytes, the raw-body write,
// handles, and the refusals before and outside the choice.

#include <simdjson.h>
#include <sys/stat.h>

#include <thread>

#include "files/entries_with_status.h"
#include "support/temp_dir.h"
#include "window/chooser_keys.h"
#include "window/window_fixture.h"

namespace zorva::test {
namespace {

using namespace std::chrono_literals;

// Page helpers: `fs(command, args, options)` answers the value (raw byte
// answers as arrays of numbers) or {error}; `pick(folder)` opens the folder
// chooser (recursive) for the test to drive.
constexpr const char* kFsHelpers = R"(
  const fs = (command, args, options) => zorva.invoke('plugin:fs|' + command, args, options).then(
    (v) => (v instanceof ArrayBuffer ? [...new Uint8Array(v)] : v), (e) => ({ error: e }));
  const pick = () => zorva.invoke('plugin:dialog|open', { options: { directory: true, recursive: true } });
  const raw = (path, text, options) => fs('write_file', new TextEncoder().encode(text),
    { headers: options === undefined ? { path: encodeURIComponent(path) } : { path: encodeURIComponent(path), options } });
  const lines = async (path) => {
    const rid = await fs('read_text_file_lines', { path });
    const out = [];
    for (let i = 0; i < 10; ++i) {
      const line = await fs('read_text_file_lines_next', { rid });
      out.push(line);
      if (line.length === 1 && line[0] === 1) break;
    }
    out.push(await fs('read_text_file_lines_next', { rid }));  // the handle is gone at the end
    return out;
  };
)";

// Each test gets a fresh folder tree: `A`, which the page chooses, and `outside`, its sibling,
// which stays out of scope. The page does its work through `fs` and collects the answers in one
// object `r`; the C++ side only drives the chooser and compares JSON text afterwards. A test
// therefore calls `run` once and makes its checks on the returned element.
class FsService : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    make_dirs(dir / "A/sub/deep");
    make_dirs(dir / "A/.hidden");
    make_dirs(dir / "outside");
    write_text(dir / "A/a.txt", "hello");
    write_text(dir / "A/sub/deep/d.txt", "deep");
    write_text(dir / "A/.hidden/h.txt", "");
    // Three lines with three different ends: CRLF, LF and none. The reader must drop the CR with
    // the LF, and still give `c` although no newline closes it.
    write_text(dir / "A/crlf.txt", "a\r\nb\nc");
    // Two blank lines in the middle and a newline at the very end. The blank ones must come out as
    // lines of their own, while the last newline must not produce a fifth, empty line.
    write_text(dir / "A/blank.txt", "x\n\n\ny\n");
    write_text(dir / "A/empty.txt", "");
    // The length is given because a bare literal would end at its NUL. The five bytes are p, NUL,
    // q, newline and r.
    write_text(dir / "A/nul.txt", std::string("p\0q\nr", 5));
    write_text(dir / "outside/secret.txt", "secret");
  }
  // Runs `script` after the page has chosen folder A; reports one object.
  simdjson::dom::element run(const std::string& script) {
    // The read before `pick` runs while nothing has been chosen, so `r.before` records the refusal
    // that the later read of the same file is compared with. `pick` stays pending until `choose`
    // below answers the dialog, and only then does `script` run, with `dir`, `A` and `r` in reach.
    start(std::string(kAwaitMarkers) + kFsHelpers + "const dir = " + js(dir.path()) + ";\nconst A = dir + '/A';\n" +
          "const r = {};\nr.before = await fs('read_text_file', { path: A + '/a.txt' });\n" +
          "r.chosen = await pick();\n" + script + "\nreport(r);");
    choose(dir / "A/");
    reported = report();
    return parser.parse(reported);
  }
  // Gives the value as JSON without spaces and with members in the order they arrived, so one
  // string comparison checks the shape, the order and the values together.
  static std::string text(simdjson::dom::element value) { return std::string(simdjson::minify(value)); }

  TempDir dir;
  std::string reported;
  // Owns the memory that the elements returned by `run` point into. It has to outlive them, and a
  // second parse would invalidate them, which is why it is a member and not a local of `run`.
  simdjson::dom::parser parser;
};

TEST_F(FsService, PathFormsScopeAndRefusals) {
  const auto got = run(R"(
    const names = (list) => (list.error ? list : list.map((e) => [e.name, e.isDirectory, e.isFile, e.isSymlink]).sort());
    r.plain = names(await fs('read_dir', { path: A }));
    r.localhost = names(await fs('read_dir', { path: 'file://localhost' + A }));
    r.noHost = names(await fs('read_dir', { path: 'file://' + A }));
    r.urls = [await fs('read_dir', { path: 'file://elsewhere' + A }), await fs('read_dir', { path: 'https://x.example/A' })];
    r.traversal = [await fs('read_dir', { path: A + '/sub/..' }), await fs('exists', { path: 'file://' + A + '/sub/%2E%2E/a.txt' }),
                   await fs('write_file', new Uint8Array([1]), { headers: { path: encodeURIComponent(A + '/sub/') + '%2E%2E/x.txt' } }),
                   await fs('rename', { oldPath: A + '/a.txt', newPath: A + '/../b' })];
    r.outside = await fs('read_text_file', { path: dir + '/outside/secret.txt' });
    r.hidden = await fs('read_text_file', { path: A + '/.hidden/h.txt' });
    r.exists = [await fs('exists', { path: A + '/a.txt' }), await fs('exists', { path: A + '/missing' })];
    r.read = [await fs('read_file', { path: A + '/sub/deep/d.txt' }), await fs('read_text_file', { path: A + '/a.txt' })];
    r.baseDir = [await fs('read_dir', { path: 'x', options: { baseDir: 21 } }), await fs('read_dir', { path: 'x', options: { baseDir: 30 } })];
    r.missingFile = await fs('read_file', { path: A + '/missing.txt' });
  )");
  const std::string A = dir / "A";
  // The file exists, yet the answer is about scope. Nothing has been chosen at this point, so the
  // path is refused by its name.
  EXPECT_EQ(text(got["before"]), R"({"error":"forbidden path: )" + A + R"(/a.txt"})");
  EXPECT_EQ(text(got["chosen"]), js(A));
  // Each entry is name, isDirectory, isFile, isSymlink. The page sorts the list because a folder
  // has no fixed reading order; the default sort compares the entries as text, which puts
  // `.hidden` first.
  const std::string listing =
      R"([[".hidden",true,false,false],["a.txt",false,true,false],["blank.txt",false,true,false],)"
      R"(["crlf.txt",false,true,false],["empty.txt",false,true,false],["nul.txt",false,true,false],)"
      R"(["sub",true,false,false]])";
  EXPECT_EQ(text(got["plain"]), listing);
  EXPECT_EQ(text(got["localhost"]), listing);
  EXPECT_EQ(text(got["noHost"]), listing);
  EXPECT_EQ(text(got["urls"]), R"([{"error":"invalid args `path` for command `read_dir`: URL is not a valid path"},)"
                               R"({"error":"invalid args `path` for command `read_dir`: URL is not a valid path"}])");
  const std::string traversal = "cannot traverse directory, rewrite the path without the use of `../`";
  // The first path, `A/sub/..`, would lead back to `A` itself and is still refused: the rule is
  // about the `..` part, not about where the path ends. The second and third spell it `%2E%2E`, so
  // they show that the check comes after percent-decoding, both in a file URL and in the `path`
  // header. The last names `newPath`, as `oldPath` is in order.
  EXPECT_EQ(text(got["traversal"]), R"([{"error":"invalid args `path` for command `read_dir`: )" + traversal +
                                        R"("},)"
                                        R"({"error":"invalid args `path` for command `exists`: )" +
                                        traversal +
                                        R"("},)"
                                        R"({"error":"invalid args `path` for command `write_file`: )" +
                                        traversal +
                                        R"("},)"
                                        R"({"error":"invalid args `newPath` for command `rename`: )" +
                                        traversal + R"("}])");
  EXPECT_EQ(text(got["outside"]), R"({"error":"forbidden path: )" + dir.path() + R"(/outside/secret.txt"})");
  // `.hidden` shows up in the listing of `A`, but the recursive choice does not reach the file
  // inside it.
  EXPECT_EQ(text(got["hidden"]), R"({"error":"forbidden path: )" + A + R"(/.hidden/h.txt"})");
  EXPECT_EQ(text(got["exists"]), "[true,false]");
  // The bytes spell "deep" and "hello". The first file lies two folders down, so it also shows
  // that the choice is recursive; the second is the one refused before the choice.
  // `read_text_file` answers bytes too, and decoding them is left to the page.
  EXPECT_EQ(text(got["read"]), R"([[100,101,101,112],[104,101,108,108,111]])");
  // Base directory 21 turns the relative `x` into a path under the home folder, which is then
  // refused as out of scope: the scope is checked on the resolved path. The number 30 lies outside
  // 1 to 23 and fails earlier, while the arguments are read. The test and the app must see the
  // same HOME for the text to match.
  EXPECT_EQ(
      text(got["baseDir"]),
      R"([{"error":"forbidden path: )" + std::string(std::getenv("HOME")) +
          R"(/x"},)"
          R"({"error":"invalid args `options` for command `read_dir`: unknown base directory 30: expected a number from 1 to 23"}])");
  // The path is in scope, so the request gets as far as the system and its error comes back. The
  // raw string needs the `~` delimiter because the message itself contains a parenthesis followed
  // by a quote.
  EXPECT_EQ(text(got["missingFile"]), R"({"error":"failed to open file at path: )" + A +
                                          R"~(/missing.txt with error: No such file or directory (os error 2)"})~");
}

TEST_F(FsService, LineReaderBytesAndTheRawWrite) {
  const auto got = run(R"(
    r.crlf = await lines(A + '/crlf.txt');
    r.blank = await lines(A + '/blank.txt');
    r.empty = await lines(A + '/empty.txt');
    r.nul = await lines(A + '/nul.txt');
    const file = A + '/written é.txt';
    r.write = [await raw(file, 'one'), await fs('read_text_file', { path: file })];
    r.append = [await raw(file, '+two', JSON.stringify({ append: true })), await fs('read_text_file', { path: file })];
    r.ignored = [await raw(file, 'three', '{"append": true, "x": "\u00e9"}'), await fs('read_text_file', { path: file })];
    r.unparsed = [await raw(file, 'four', '{append'), await fs('read_text_file', { path: file })];
    r.createNew = await raw(file, 'five', JSON.stringify({ createNew: true }));
    r.failures = [
      await fs('write_file', { path: file }),
      await fs('write_file', new Uint8Array([1])),
      await fs('write_file', new Uint8Array([1]), { headers: { path: '%FF%FE' } }),
    ];
    const handle = await fs('open', { path: A + '/opened.bin', options: { write: true, create: true } });
    r.open = [typeof handle, await fs('write', { rid: handle, data: [1, 2, 3] }),
              await zorva.invoke('plugin:resources|close', { rid: handle }), await fs('read_file', { path: A + '/opened.bin' }),
              await fs('write', { rid: handle, data: [4] })];
  )");
  // Each answer is the line's bytes followed by one status byte: `[97,0]` is "a" with more to ask
  // for, and a lone `[1]` is the end. The read after the end must fail because the handle is gone.
  // Its id is not known beforehand, so the expected text borrows everything after the 12
  // characters of "resource id " from the answer itself; the wording is checked separately below.
  EXPECT_EQ(text(got["crlf"]), R"([[97,0],[98,0],[99,0],[1],{"error":"resource id )" +
                                   std::string(got["crlf"].at(4)["error"].get_string().value()).substr(12) + R"("}])");
  EXPECT_EQ(text(got["blank"].at(0)), "[120,0]");
  EXPECT_EQ(text(got["blank"].at(1)), "[0]");
  EXPECT_EQ(text(got["blank"].at(2)), "[0]");
  EXPECT_EQ(text(got["blank"].at(3)), "[121,0]");
  EXPECT_EQ(text(got["blank"].at(4)), "[1]");
  // An empty file has no lines at all, so the end comes at once and not after one blank line.
  EXPECT_EQ(text(got["empty"].at(0)), "[1]");
  // The first 0 is the NUL from the file and the last is the status byte. A caller must take the
  // status from the end of the array and not search for a zero.
  EXPECT_EQ(text(got["nul"].at(0)), "[112,0,113,0]");
  EXPECT_EQ(text(got["nul"].at(1)), "[114,0]");
  EXPECT_EQ(text(got["nul"].at(2)), "[1]");
  EXPECT_NE(text(got["crlf"].at(4)).find("is not open in this page"), std::string::npos);

  EXPECT_EQ(text(got["write"]), R"([null,[111,110,101]])");
  // "one" and then "+two": the append option arrived through the header and the earlier content
  // stayed.
  EXPECT_EQ(text(got["append"]), R"([null,[111,110,101,43,116,119,111]])");
  EXPECT_EQ(text(got["ignored"]), R"([null,[116,104,114,101,101]])") << "a non-ASCII options header is ignored";
  EXPECT_EQ(text(got["unparsed"]), R"([null,[102,111,117,114]])");
  // `createNew` insists on making the file itself, so a file left by the writes above is an error
  // and not something to overwrite.
  EXPECT_EQ(text(got["createNew"]), R"({"error":"failed to open file at path: )" + dir.path() +
                                        R"~(/A/written é.txt with error: File exists (os error 17)"})~");
  // In order: arguments sent as JSON where raw bytes are needed, bytes without a `path` header,
  // and a header whose decoded bytes FF FE are not UTF-8.
  EXPECT_EQ(text(got["failures"]), R"([{"error":"unexpected invoke body"},{"error":"missing file path"},)"
                                   R"({"error":"path is not a valid UTF-8"}])");
  const std::string handle_gone = std::string(got["open"].at(4)["error"].get_string().value());
  // The write answers the count of bytes it took, 3, and the close answers null. The file is read
  // only after the close, and the same handle is then refused for writing.
  EXPECT_EQ(text(got["open"]), R"(["number",3,null,[1,2,3],{"error":")" + handle_gone + R"("}])");
  EXPECT_TRUE(handle_gone.ends_with("is not open in this page")) << handle_gone;
}

TEST_F(FsService, StatFoldersRenameAndRemove) {
  ::chmod((dir / "A/sub/deep/d.txt").c_str(), 0640);
  const auto got = run(R"(
    r.stat = await fs('stat', { path: A + '/sub/deep/d.txt' });
    r.mkdir = [await fs('mkdir', { path: A + '/n1/n2', options: { recursive: true } }), await fs('exists', { path: A + '/n1/n2' }),
               await fs('mkdir', { path: A + '/m1/m2' })];
    r.rename = [await fs('rename', { oldPath: A + '/a.txt', newPath: dir + '/outside/a.txt' }),
                await fs('rename', { oldPath: dir + '/outside/secret.txt', newPath: A + '/s.txt' }),
                await fs('rename', { oldPath: A + '/a.txt', newPath: A + '/n1/a.txt' }), await fs('exists', { path: A + '/n1/a.txt' })];
    r.remove = [await fs('remove', { path: A + '/n1' }), await fs('remove', { path: A + '/n1', options: { recursive: true } }),
                await fs('exists', { path: A + '/n1' })];
  )");
  const std::string A = dir / "A";
  // Against the system's own account of the file (stat(1)), member order included.
  const std::string expected = run_command("stat -c '%s %Y %X %d %i %f %h %u %g %B %b' " + A + "/sub/deep/d.txt");
  const simdjson::dom::object info = got["stat"].get_object().value();
  std::vector<std::string> keys;
  for (const auto field : info) keys.emplace_back(field.key);
  // Compared as a list, so a renamed, missing or moved member fails even where its value would be
  // right.
  EXPECT_EQ(keys, (std::vector<std::string>{"isFile", "isDirectory", "isSymlink", "size", "mtime", "atime", "birthtime",
                                            "readonly", "fileAttribues", "dev", "ino", "mode", "nlink", "uid", "gid",
                                            "rdev", "blksize", "blocks"}));
  std::istringstream fields(expected);
  std::int64_t size, mtime, atime, dev, ino, nlink, uid, gid, blocks_unit, blocks;
  // Read as text because `stat` prints the raw mode in hexadecimal. It includes the file type: a
  // regular file with 0640 is 81a0, or 33184, and the page must get that whole number, not just
  // the permission bits.
  std::string mode_hex;
  fields >> size >> mtime >> atime >> dev >> ino >> mode_hex >> nlink >> uid >> gid >> blocks_unit >> blocks;
  EXPECT_EQ(text(got["stat"]["isFile"]), "true");
  EXPECT_EQ(got["stat"]["size"].get_int64().value(), size);
  // The page gets milliseconds and `stat` gives whole seconds, so the division drops the fraction
  // before comparing.
  EXPECT_EQ(got["stat"]["mtime"].get_int64().value() / 1000, mtime);
  EXPECT_EQ(got["stat"]["dev"].get_int64().value(), dev);
  EXPECT_EQ(got["stat"]["ino"].get_int64().value(), ino);
  EXPECT_EQ(got["stat"]["mode"].get_int64().value(), std::stoll(mode_hex, nullptr, 16));
  EXPECT_EQ(got["stat"]["nlink"].get_int64().value(), nlink);
  EXPECT_EQ(got["stat"]["uid"].get_int64().value(), uid);
  EXPECT_EQ(got["stat"]["gid"].get_int64().value(), gid);
  EXPECT_EQ(got["stat"]["blocks"].get_int64().value(), blocks);
  EXPECT_EQ(text(got["stat"]["readonly"]), "false");
  EXPECT_EQ(text(got["stat"]["fileAttribues"]), "null");

  EXPECT_EQ(text(got["mkdir"]), R"([null,true,{"error":"failed to create directory at path: )" + A +
                                    R"~(/m1/m2 with error: No such file or directory (os error 2)"}])~");
  // Both ends of a rename need to be in scope: the first attempt fails on its target and the
  // second on its source. `a.txt` must survive the first for the third, inside `A`, to succeed.
  EXPECT_EQ(text(got["rename"]), R"([{"error":"forbidden path: )" + dir.path() +
                                     R"(/outside/a.txt"},)"
                                     R"({"error":"forbidden path: )" +
                                     dir.path() + R"(/outside/secret.txt"},null,true])");
  // By now `n1` holds `n2` and the renamed `a.txt`, so a plain remove fails as not empty. Only the
  // recursive one takes the folder and its content.
  EXPECT_EQ(text(got["remove"]), R"([{"error":"failed to remove path: )" + A +
                                     R"~(/n1 with error: Directory not empty (os error 39)"},null,false])~");
}

// What a hostile neighbour puts in a chosen folder, met through the page: a
// link to a folder, a name that is not UTF-8, a FIFO, a NUL in a path, a
// trailing slash on a file; and a listing with metadata of a folder read in
// several parts, each entry with its own size.
TEST_F(FsService, HostileNeighboursInTheChosenFolder) {
  const std::string A = dir / "A";
  ASSERT_EQ(::symlink("sub", (A + "/current").c_str()), 0);
  write_text(A + "/x\xffy", "");
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here. A service
  // that simply opened it would hang.
  ASSERT_EQ(::mkfifo((A + "/pipe").c_str(), 0644), 0);
  make_dirs(A + "/many");
  // Derived from the listing's own read size, so the folder keeps needing several reads if that
  // constant changes.
  const std::size_t many = 3 * (files::kListingReadBytes / 24);
  // Each file contains its own name, so its size equals the length of the name: `137` has 3 bytes.
  // The page can then tell from an entry alone whether it was given another entry's metadata.
  for (std::size_t i = 0; i < many; ++i) write_text(A + "/many/" + std::to_string(i), std::to_string(i));
  const auto got = run(R"(
    const odd = (list) => (list.error ? list : list.map((e) => e.name).filter((n) => n.startsWith('x')));
    const withMetadata = { path: A, options: { metadata: true } };
    r.names = [odd(await fs('read_dir', { path: A })), odd(await fs('read_dir', { path: A }, { headers: { 'x-by': 'scheme' } })),
               odd(await fs('read_dir', withMetadata))];
    r.current = (await fs('read_dir', withMetadata)).find((e) => e.name === 'current');
    r.current = [r.current.isSymlink, r.current.isDirectory, r.current.metadata.size];
    const listed = await fs('read_dir', { path: A + '/many', options: { metadata: true } });
    r.many = [listed.length, new Set(listed.map((e) => e.name)).size,
              listed.filter((e) => e.isFile && e.metadata.size === e.name.length).length];
    r.fifo = [await fs('read_text_file', { path: A + '/pipe' }), await fs('read_text_file_lines', { path: A + '/pipe' }),
              await fs('read_text_file', { path: A + '/a.txt' })];
    r.link = [await fs('remove', { path: A + '/current', options: { recursive: true } }),
              await fs('exists', { path: A + '/current' }), await fs('exists', { path: A + '/sub/deep/d.txt' })];
    r.nul = await fs('read_text_file', { path: A + '/a.txt\u0000zzz' });
    r.slash = await fs('read_text_file', { path: A + '/a.txt/' });
  )");
  // The byte FF cannot be sent as text and arrives as U+FFFD, whose UTF-8 bytes are EF BF BD. The
  // entry is neither dropped nor does it spoil the listing.
  EXPECT_EQ(text(got["names"]), "[[\"x\xEF\xBF\xBDy\"],[\"x\xEF\xBF\xBDy\"],[\"x\xEF\xBF\xBDy\"]]")
      << "on both transports, and with metadata";
  // The size 3 is the length of the link's text, "sub".
  EXPECT_EQ(text(got["current"]), "[true,false,3]") << "the link's own status, never the folder it names";
  const std::string count = std::to_string(many);
  // The entries, the distinct names and the entries with the right size must agree. A loss or a
  // repeat where one read ends and the next begins would show in the first two.
  EXPECT_EQ(text(got["many"]), "[" + count + "," + count + "," + count + "]");
  const std::string not_regular = "failed to open file at path: " + A + "/pipe with error: not a regular file";
  // Both ways of reading refuse the pipe at once, and the ordinary read after them shows that the
  // service still answers.
  EXPECT_EQ(text(got["fifo"]),
            R"([{"error":")" + not_regular + R"("},{"error":")" + not_regular + R"("},[104,101,108,108,111]])");
  EXPECT_EQ(text(got["link"]), "[null,false,true]") << "the link went, the folder it named stayed";
  // Cut at the NUL, the path would name the readable `a.txt`. The refusal shows that the whole
  // string is judged.
  EXPECT_EQ(
      text(got["nul"]),
      R"({"error":"invalid args `path` for command `read_text_file`: file name contained an unexpected NUL byte"})");
  EXPECT_EQ(text(got["slash"]), R"({"error":"failed to open file at path: )" + A +
                                    R"~(/a.txt/ with error: Not a directory (os error 20)"})~");
}

TEST_F(FsService, HandlesGoWithTheirPage) {
  // The same script runs twice. `sessionStorage` survives the reload, so the first run leaves its
  // handle's number there and the second run finds it and tries to use it. This needs two reports
  // and no folder choice the second time, so the test does not go through `run`.
  start(std::string(kAwaitMarkers) + kFsHelpers + "const A = " + js(dir / "A") + R"(;
    if (!sessionStorage.getItem('rid')) {
      await pick();
      const rid = await fs('read_text_file_lines', { path: A + '/crlf.txt' });
      sessionStorage.setItem('rid', String(rid));
      await report({ first: await fs('read_text_file_lines_next', { rid }) });  // sent before the reload
      location.reload();
      return;
    }
    report({ afterReload: await fs('read_text_file_lines_next', { rid: Number(sessionStorage.getItem('rid')) }) });
  )");
  choose(dir / "A/");
  // The handle works in the page that opened it, which makes the refusal after the reload a matter
  // of the page and not of a bad handle.
  EXPECT_EQ(report(), R"({"first":[97,0]})");
  const std::string after = report();
  EXPECT_NE(after.find("is not open in this page"), std::string::npos) << after;
}

}  // namespace
}  // namespace zorva::test
