// File work happens off the main thread: while a page deletes a large tree
// and reads a large file, the window keeps drawing and answering, and the
// page's file calls still answer in the order they were made.

#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include "support/temp_dir.h"
#include "window/chooser_keys.h"
#include "window/window_fixture.h"

namespace zorva::test {
namespace {

TEST_F(WindowTest, TheWindowStaysLiveWhileFilesAreWorkedOnAndAnswersKeepTheirOrder) {
  TempDir dir;
  make_dirs(dir / "tree");
  for (int folder = 0; folder < 100; ++folder) {
    const std::string sub = dir / ("tree/d" + std::to_string(folder));
    make_dirs(sub);
    for (int file = 0; file < 1000; ++file) ::close(::creat((sub + "/f" + std::to_string(file)).c_str(), 0644));
  }
  make_dirs(dir / "chosen");
  {
    const int big = ::creat((dir / "chosen/big.bin").c_str(), 0644);
    ASSERT_EQ(::ftruncate(big, 200LL * 1000 * 1000), 0);
    ::close(big);
  }
  write_text(dir / "chosen/small.txt", "s");
  start(std::string(kAwaitMarkers) + "const dir = " + js(dir.path()) + R"(;
    await zorva.invoke('plugin:dialog|open', { options: { directory: true, recursive: true } });
    // Liveness as the page sees it: while the file work runs, a command of
    // the main thread answers and an event goes to the shell and back, both
    // before the first file answer.
    let fileAnswers = 0;
    const live = {};
    await zorva.listen('ping', () => { live.ping = fileAnswers === 0; });
    const order = [];
    const track = (name, promise) => promise.then(() => { fileAnswers++; order.push(name); }, (e) => order.push(name + ': ' + e));
    const work = Promise.all([
      track('delete', zorva.invoke('delete_path', { path: dir + '/tree' })),
      track('read big', zorva.invoke('plugin:fs|read_file', { path: dir + '/chosen/big.bin' })),
      track('exists', zorva.invoke('plugin:fs|exists', { path: dir + '/chosen/small.txt' })),
      track('read_dir', zorva.invoke('read_dir', { path: dir + '/chosen' })),
    ]);
    await new Promise((r) => setTimeout(r, 50));
    await zorva.invoke('plugin:window|inner_size');
    live.windowCall = fileAnswers === 0;
    await zorva.invoke('plugin:event|emit', { event: 'ping' });
    await work;
    report({ order, live });
  )");
  choose(dir / "chosen/");
  // Deleting the tree and reading 200 MB can take a while on a loaded machine.
  const auto reported = server->next_report(std::chrono::seconds(120));
  ASSERT_TRUE(reported) << "the page reported nothing";
  EXPECT_EQ(*reported, R"({"order":["delete","read big","exists","read_dir"],"live":{"windowCall":true,"ping":true}})");
  EXPECT_FALSE(exists(dir / "tree"));
}

// A page reloaded while its document's file work runs: the new document's
// first file call is answered at once, not after the old document's work,
// which still finishes.
TEST_F(WindowTest, AReloadedPagesFileCallDoesNotWaitBehindTheLastDocumentsWork) {
  TempDir dir;
  start(std::string(kAwaitMarkers) + "const dir = " + js(dir.path()) + R"(;
    if (!sessionStorage.getItem('reloaded')) {
      sessionStorage.setItem('reloaded', '1');
      zorva.invoke('test_hold_worker', { ms: 4000, path: dir + '/held' }).catch(() => {});
      await new Promise((r) => setTimeout(r, 200));
      return location.reload();
    }
    const listed = await zorva.invoke('read_dir', { path: dir });
    report({ listed: listed.map((e) => e.name) });
  )");
  EXPECT_EQ(report(), R"({"listed":[]})") << "the call waited for the old document's work";
  bool held = false;
  for (int i = 0; i < 200 && !held; ++i) {
    held = exists(dir / "held");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(held) << "the old document's work did not finish";
}

}  // namespace
}  // namespace zorva::test
