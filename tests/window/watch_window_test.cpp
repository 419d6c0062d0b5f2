// Change events, emitted on the watcher thread, reaching a page listener.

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
    await zorva.listen('fs-change', (e) => report(e.payload));
    report({ watch: await zorva.invoke('watch_directory', { path: dir, app: 'ignored' }) });
  )");
  ASSERT_EQ(report(), R"({"watch":null})");
  write_text(dir / "x.txt", "");
  EXPECT_EQ(report(), R"j({"kind":"Create(File)","paths":[)j" + js(real + "/x.txt") + "]}");
}

TEST_F(WindowTest, WatchErrorsReachThePage) {
  start(R"(
    report([await zorva.invoke('watch_directory', { path: '/tmp/zorva-none' }).catch((e) => e),
            await zorva.invoke('watch_directory', { path: '' }).catch((e) => e)]);
  )");
  EXPECT_EQ(report(), R"(["No path was found. about [\"/tmp/zorva-none\"]","No path was found. about [\"\"]"])");
}

}  // namespace
}  // namespace zorva::test
