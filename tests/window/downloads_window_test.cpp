// Downloads from the page: the user chooses where each goes in the native
// save dialog (asked before replacing a file), Cancel writes nothing, and
// nothing half-written is ever left behind.

#include <filesystem>
#include <thread>

#include "support/temp_dir.h"
#include "window/chooser_keys.h"
#include "window/window_fixture.h"

namespace zorva::test {
namespace {

using namespace std::chrono_literals;

// The names in `folder`, sorted, to see that nothing else appeared.
std::string names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& name : names) out += name + " ";
  return out;
}

// Waits until `path` holds `text`.
bool holds(const std::string& path, const std::string& text) {
  for (int i = 0; i < 200; ++i) {
    if (exists(path) && read_text(path) == text) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

TEST_F(WindowTest, DownloadsGoWhereTheUserChoosesAndCancelWritesNothing) {
  TempDir dir;
  write_text(dir / "data-copy.json", "the user's own file");
  server->set_file("/data.json", R"({"fresh":true})");
  server->set_file("/step", "1");
  start(std::string(kAwaitMarkers) + "const dir = " + js(dir.path()) + R"(;
    const step = async (n) => { while ((await (await fetch('/step', { cache: 'no-store' })).text()) !== String(n)) await new Promise((r) => setTimeout(r, 50)); };
    const download = (href, name) => { const a = document.createElement('a'); a.href = href; a.download = name; document.body.append(a); a.click(); a.remove(); };
    download('/data.json', 'data-copy.json');
    await step(2);
    download(URL.createObjectURL(new Blob(['blob text'], { type: 'text/plain' })), 'blob-download.txt');
    await step(3);
    download('data:text/plain,from%20data', 'data-download.txt');
    await step(4);
    download('/data.json', 'cancelled.json');
    await step(5);
    report({ admitted: await zorva.invoke('test_in_scope', { path: dir + '/data-copy.json' }) });
  )");
  // Over a file of the user's: GTK asks before replacing it.
  choose(dir / "data-copy.json", "Return", "ctrl+a");
  std::this_thread::sleep_for(1s);
  run_command("xdotool key --clearmodifiers Return");
  EXPECT_TRUE(holds(dir / "data-copy.json", R"({"fresh":true})"));
  server->set_file("/step", "2");
  choose(dir / "blob-download.txt", "Return", "ctrl+a");
  EXPECT_TRUE(holds(dir / "blob-download.txt", "blob text"));
  server->set_file("/step", "3");
  choose(dir / "data-download.txt", "Return", "ctrl+a");
  EXPECT_TRUE(holds(dir / "data-download.txt", "from data"));
  server->set_file("/step", "4");
  choose(dir / "cancelled.json", "Escape", "ctrl+a");
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(names_in(dir.path()), "blob-download.txt data-copy.json data-download.txt ")
      << "nothing else, nothing half-written";
  server->set_file("/step", "5");
  EXPECT_EQ(report(), R"({"admitted":true})") << "a download of the application's own page joins the scope";
}

// A page of another origin gets the same dialog (the user decides), but what
// it downloads never joins the file-system scope.
TEST_F(WindowTest, ADownloadOfAPageOfAnotherOriginNeverJoinsTheScope) {
  TempDir dir;
  server->set_file("/data.json", R"({"fresh":true})");
  std::string foreign = server->url();
  foreign.replace(foreign.find("127.0.0.1"), 9, "localhost");
  server->set_file("/foreign.html", R"(<!doctype html><body><script>
    const a = document.createElement('a'); a.href = '/data.json'; a.download = 'foreign.json'; document.body.append(a); a.click();
    setTimeout(() => { location.href = ')" +
                                        server->url() + R"(?check'; }, 4000);
  </script>)");
  start(std::string(kAwaitMarkers) + "const file = " + js(dir / "foreign.json") + R"(;
    if (location.search !== '?check') { location.href = ')" +
        foreign + R"(foreign.html'; return; }
    report({ admitted: await zorva.invoke('test_in_scope', { path: file }) });
  )");
  choose(dir / "foreign.json", "Return", "ctrl+a");
  EXPECT_TRUE(holds(dir / "foreign.json", R"({"fresh":true})"));
  EXPECT_EQ(report(), R"({"admitted":false})");
}

// The engine's network process cannot fetch the content address: the shell
// saves those downloads itself, through the same dialog.
TEST_F(WindowTest, ADownloadFromTheContentAddressIsSavedToo) {
  TempDir pages, dir;
  write_text(pages / "notes.txt", "packaged notes");
  write_text(pages / "index.html", R"(<!doctype html><body><script>
    const a = document.createElement('a'); a.href = '/notes.txt'; a.download = 'notes.txt'; document.body.append(a); a.click();
  </script>)");
  ::setenv("ZORVA_TEST_CONTENT_FOLDER", pages.path().c_str(), 1);
  ::setenv("ZORVA_TEST_START_URL", "zorva-app://localhost/", 1);
  app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY);
  ::unsetenv("ZORVA_TEST_CONTENT_FOLDER");
  ::setenv("ZORVA_TEST_START_URL", server->url().c_str(), 1);
  choose(dir / "saved-notes.txt", "Return", "ctrl+a");
  EXPECT_TRUE(holds(dir / "saved-notes.txt", "packaged notes"));
  EXPECT_EQ(names_in(dir.path()), "saved-notes.txt ");
}

}  // namespace
}  // namespace zorva::test
