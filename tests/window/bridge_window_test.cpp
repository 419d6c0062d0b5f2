// What the page observes of command answers through the real bridge.

#include <signal.h>

#include "support/temp_dir.h"
#include "window/window_fixture.h"

namespace zorva::test {
namespace {

TEST_F(WindowTest, AnswersArriveWithTheirJsonTypes) {
  TempDir dir;
  write_text(dir / "hi.txt", "Hi");
  start("const dir = " + js(dir.path()) + ";\n" + R"(
    const describe = (v) => v === null ? 'null' : Array.isArray(v) ? 'array' : typeof v;
    const results = [];
    for (const [command, args] of [
      ['create_directory', { path: dir + '/made' }],
      ['get_file_url', { path: dir + '/hi.txt' }],
      ['read_file', { path: dir + '/hi.txt' }],
      ['read_dir', {}],
      ['read_file', new Uint8Array([1, 2, 3])],
    ]) {
      const outcome = await settle(zorva.invoke(command, args));
      results.push('ok' in outcome ? [describe(outcome.ok), outcome.ok] : ['rejected', describe(outcome.error), outcome.error]);
    }
    report(results);
  )");
  EXPECT_EQ(
      report(),
      R"([["null",null],["string","file://)" + dir.path() +
          R"(/hi.txt"],["array",[72,105]],)"
          R"(["rejected","string","invalid args `path` for command `read_dir`: command read_dir missing required key path"],)"
          R"(["rejected","string","invalid args `path` for command `read_file`: command read_file expected a value )"
          R"(for key path but the IPC call used a bytes payload"]])");
}

TEST_F(WindowTest, ByteArraysKeepTheirMeaningWhicheverWayTheyTravel) {
  TempDir dir;
  start("const file = " + js(dir / "f.bin") + ";\n" + R"(
    const write = (content) => zorva.invoke('write_file', { path: file, content }).then(
      async (v) => [v, await zorva.invoke('read_file', { path: file })], (e) => e);
    report([await write([0, 1, 254, 255]), await write([]), await write([104, 256]), await write([1.5]),
            await write(['7']), await write({ length: 1, 0: 7 })]);
  )");
  EXPECT_EQ(report(),
            R"([[null,[0,1,254,255]],[null,[]],)"
            R"("invalid args `content` for command `write_file`: invalid value: integer `256`, expected u8",)"
            R"("invalid args `content` for command `write_file`: invalid type: floating point `1.5`, expected u8",)"
            R"("invalid args `content` for command `write_file`: invalid type: string \"7\", expected u8",)"
            R"("invalid args `content` for command `write_file`: invalid type: map, expected a sequence"])");
}

TEST_F(WindowTest, ACommandThatThrowsIsAnsweredAndTheAppGoesOn) {
  server->set_page(R"(
    const outcomes = [];
    for (const name of ['test_throw', 'test_exhaust'])
      outcomes.push(await zorva.invoke(name, {}).then((v) => ['resolved', v], (e) => ['rejected', e]));
    outcomes.push(await zorva.invoke('get_file_url', { path: '/' }));
    report(outcomes);
  )");
  app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY);
  EXPECT_EQ(report(), R"([["rejected","the command broke"],["rejected","out of memory"],"file:///"])");
  EXPECT_EQ(::kill(app->pid(), 0), 0) << "the app is still running";
}

// An answer that comes after its document has gone (a dialog closed with
// it, file work finishing late) reaches no one: the next document numbers
// its calls from the start again, and its first call must get its own answer.
TEST_F(WindowTest, AnAnswerForADocumentThatEndedNeverReachesTheNextOne) {
  start(std::string(kAwaitMarkers) + R"(
    if (!sessionStorage.getItem('reloaded')) {
      sessionStorage.setItem('reloaded', '1');
      zorva.invoke('test_answer_later', { ms: 1500, text: 'for the old page' });
      await report({ old: 'calling' });
      location.reload();
      return;
    }
    const first = zorva.invoke('test_answer_later', { ms: 3000, text: 'for this page' });
    report({ first: await first });
  )");
  EXPECT_EQ(report(), R"({"old":"calling"})");
  EXPECT_EQ(report(), R"({"first":"for this page"})");
}

// Calls of one turn travel together up to a byte bound, and a large one
// alone by the other path, with a bound on the large bytes in flight: each
// still gets its own answer, whatever its size. A refused large call frees
// its share of the bound, and one larger than the bound still goes.
TEST_F(WindowTest, LargeAndSmallCallsOfOneTurnEachGetTheirOwnAnswer) {
  start(std::string(kAwaitMarkers) + R"(
    const sizes = [10, 70000, 20, 300000, 30, 500000, 40];
    const calls = [['/d/' + 'y'.repeat(5e6), 'y'.repeat(5e6)]];
    const refused = zorva.invoke('plugin:path|no_such_command', { path: 'z'.repeat(3e6) }).then(() => 'answered', () => 'refused');
    for (let round = 0; round < 20; ++round)
      for (const size of sizes) calls.push(['/d/' + 'x'.repeat(size) + round, 'x'.repeat(size) + round]);
    const answers = await Promise.all(calls.map(([path]) => zorva.invoke('plugin:path|basename', { path })));
    report({ calls: calls.length, right: answers.filter((a, i) => a === calls[i][1]).length, refused: await refused });
  )");
  EXPECT_EQ(report(), R"({"calls":141,"right":141,"refused":"refused"})");
}

TEST_F(WindowTest, ForeignFramesCannotCallCommands) {
  // A frame of another origin (localhost is not the start address's host)
  // calls the bridge directly: with no pass, the call never leaves its process.
  server->set_file("/frame.html",
                   R"(<script>
    fetch('zorva://localhost/read_dir', { method: 'POST', body: '{"path":"/"}', headers: { 'Content-Type': 'text/plain' } })
      .then((r) => r.json()).then((v) => v, (e) => String(e))
      .then((v) => fetch(')" +
                       server->url() +
                       R"(report', { method: 'POST', mode: 'no-cors', body: JSON.stringify({ frame: v }) }));
  </script>)");
  start(R"(
    const frame = document.createElement('iframe');
    frame.src = location.href.replace('127.0.0.1', 'localhost') + 'frame.html';
    document.body.append(frame);
  )");
  EXPECT_EQ(report(), R"({"frame":"TypeError: Load failed"})");
}

}  // namespace
}  // namespace zorva::test
