// Opened from the desktop: the files, folders and app URLs a launch names
// reach the page, at a cold start and handed to the running app by a second
// launch, and the paths join the file scope; a name that is not UTF-8 is
// opened through its URL, and a path that does not exist yet may be made.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "support/temp_dir.h"
#include "window/window_fixture.h"

namespace zorva::test {
namespace {

using namespace std::chrono_literals;

// The helpers the pages below use.
constexpr const char* kLaunchHelpers = R"(
  const take = () => zorva.invoke('plugin:app|launch_requests');
  const text = (path) => zorva.invoke('plugin:fs|read_text_file', { path }).then((b) => new TextDecoder().decode(b), (e) => e);
  const names = (path) => zorva.invoke('plugin:fs|read_dir', { path }).then((l) => l.map((e) => e.name).sort(), (e) => e);
  const shown = (r) => [r.kind, r.kind === 'url' ? r.url : r.path.slice(r.path.lastIndexOf('/') + 1)];
)";

TEST_F(WindowTest, AColdStartHandsThePageItsFilesAndUrlOnceAndAdmitsThePaths) {
  TempDir dir;
  write_text(dir / "a.txt", "first");
  write_text(dir / "caf\xe9.txt", "latin-1 name");
  write_text(dir / "other.txt", "never named");
  write_text(dir / "b.txt", "one slash");
  server->set_page(std::string(kAwaitMarkers) + kLaunchHelpers + "const dir = " + js(dir.path()) + R"(;
    const requests = await take();
    const read = [];
    for (const r of requests) if (r.kind === 'file') read.push(await text(r.url));
    const missing = requests.find((r) => r.kind === 'missing');
    await zorva.invoke('plugin:fs|write_file', new TextEncoder().encode('made'),
                       { headers: { path: encodeURIComponent(missing.path), options: '{}' } });
    report({ requests: requests.map(shown), read, made: await text(missing.path),
             other: await text(dir + '/other.txt'), again: await take() });
  )");
  app = std::make_unique<AppProcess>(
      ZORVA_TEST_APP_BINARY, std::vector<std::string>{}, nullptr,
      std::vector<std::string>{dir / "a.txt", "file://" + dir.path() + "/caf%E9.txt", "file:" + dir / "b.txt",
                               dir / "new.md", "zorva-workspace:open?doc=7", "https://example.com/"});
  EXPECT_EQ(report(), R"({"requests":[["file","a.txt"],["file","caf)"
                      "\xef\xbf\xbd"
                      R"(.txt"],["file","b.txt"],)"
                      R"(["missing","new.md"],["url","zorva-workspace:open?doc=7"]],)"
                      R"("read":["first","latin-1 name","one slash"],"made":"made",)"
                      R"("other":)" +
                          js("forbidden path: " + (dir / "other.txt")) + R"(,"again":[]})");
  EXPECT_EQ(read_text(dir / "new.md"), "made");
}

// A second launch names a folder while the page runs: the page hears of it
// and lists it; the second launch ends at once.
TEST_F(WindowTest, ASecondLaunchHandsItsFolderToTheRunningPage) {
  TempDir dir, runtime;
  ::chmod(runtime.path().c_str(), 0700);
  make_dirs(dir / "project/src");
  write_text(dir / "project/src/main.c", "");
  const auto same_user = [&runtime] { ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1); };
  server->set_page(std::string(kAwaitMarkers) + kLaunchHelpers + R"(
    const heard = [];
    await zorva.listen('zorva://launch-requested', async () => {
      for (const r of await take()) heard.push([...shown(r), await names(r.path + '/src')]);
      if (heard.length) report({ heard });
    }, { register: 'plugin:app|register_listener', remove: 'plugin:app|remove_listener',
         args: { event: 'launch-requested' } });
    report({ atStart: await take() });
  )");
  app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY, std::vector<std::string>{}, same_user);
  EXPECT_EQ(report(), R"({"atStart":[]})");
  AppProcess second(ZORVA_TEST_APP_BINARY, {},
                    [&] {
                      same_user();
                      if (::chdir(dir.path().c_str()) != 0) std::_Exit(9);  // "project" is named from here
                    },
                    {"project"});
  EXPECT_EQ(report(), R"({"heard":[["folder","project",["main.c"]]]})");
  const auto ended = second.wait(10s);
  ASSERT_TRUE(ended) << "the second launch did not end";
  EXPECT_EQ(ended->code, 0) << ended->output;
}

}  // namespace
}  // namespace zorva::test
