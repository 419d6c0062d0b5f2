// Downloads from the page: the user chooses where each goes in the native
// save dialog (asked before replacing a file), Cancel writes nothing, and
// nothing half-written is ever left behind.

#include <algorithm>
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

// A page helper: `download(href, name)` offers a link over the whole window
// and waits for the user's click on it (a download no click started is
// refused); the test clicks with click_link().
constexpr const char* kOffer = R"(
  const download = (href, name) => new Promise((resolve) => {
    const a = document.createElement('a');
    a.href = href;
    if (name !== undefined) a.download = name;
    a.textContent = 'download';
    a.style = 'position:fixed;inset:0;display:block;background:#eef';
    a.addEventListener('click', () => setTimeout(() => { a.remove(); resolve(); }, 0));
    document.body.append(a);
    fetch('/report', { method: 'POST', body: '"offered"' });
  });
)";

// The user's click on the link the page offers, once it is there.
void click_link(AppProcess& app) { run_command("xdotool mousemove --window " + app.window_id() + " 600 400 click 1"); }

// Save dialogs on screen, as the window manager sees them.
int save_dialogs_shown() {
  const std::string found = run_command("xdotool search --onlyvisible --name '^Save Download$' 2>/dev/null");
  return static_cast<int>(std::count(found.begin(), found.end(), '\n') + (found.empty() ? 0 : 1));
}

TEST_F(WindowTest, DownloadsGoWhereTheUserChoosesAndCancelWritesNothing) {
  TempDir dir;
  write_text(dir / "data-copy.json", "the user's own file");
  server->set_file("/data.json", R"({"fresh":true})");
  server->set_file("/step", "1");
  start(std::string(kAwaitMarkers) + kOffer + "const dir = " + js(dir.path()) + R"(;
    const step = async (n) => { while ((await (await fetch('/step', { cache: 'no-store' })).text()) !== String(n)) await new Promise((r) => setTimeout(r, 50)); };
    await download('/data.json', 'data-copy.json');
    await step(2);
    await download(URL.createObjectURL(new Blob(['blob text'], { type: 'text/plain' })), 'blob-download.txt');
    await step(3);
    await download('data:text/plain,from%20data', 'data-download.txt');
    await step(4);
    await download('/data.json', 'cancelled.json');
    await step(5);
    report({ admitted: await zorva.invoke('test_in_scope', { path: dir + '/data-copy.json' }) });
  )");
  // Over a file of the user's: GTK asks before replacing it.
  const auto offered = [&] {
    EXPECT_EQ(report(), "\"offered\"");
    click_link(*app);
  };
  offered();
  choose(dir / "data-copy.json", "Return", "ctrl+a");
  std::this_thread::sleep_for(1s);
  run_command("xdotool key --clearmodifiers Return");
  EXPECT_TRUE(holds(dir / "data-copy.json", R"({"fresh":true})"));
  server->set_file("/step", "2");
  offered();
  choose(dir / "blob-download.txt", "Return", "ctrl+a");
  EXPECT_TRUE(holds(dir / "blob-download.txt", "blob text"));
  server->set_file("/step", "3");
  offered();
  choose(dir / "data-download.txt", "Return", "ctrl+a");
  EXPECT_TRUE(holds(dir / "data-download.txt", "from data"));
  server->set_file("/step", "4");
  offered();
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
    const a = document.createElement('a'); a.href = '/data.json'; a.download = 'foreign.json'; a.textContent = 'download';
    a.style = 'position:fixed;inset:0;display:block;background:#eef'; document.body.append(a);
    fetch('/report', { method: 'POST', body: '"offered"' });  // the same test server, under another name
    a.addEventListener('click', () => setTimeout(() => { location.href = ')" +
                                        server->url() + R"(?check'; }, 4000));
  </script>)");
  start(std::string(kAwaitMarkers) + "const file = " + js(dir / "foreign.json") + R"(;
    if (location.search !== '?check') { location.href = ')" +
        foreign + R"(foreign.html'; return; }
    report({ admitted: await zorva.invoke('test_in_scope', { path: file }) });
  )");
  EXPECT_EQ(report(), "\"offered\"");
  click_link(*app);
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
    const a = document.createElement('a'); a.href = '/notes.txt'; a.download = 'notes.txt'; a.textContent = 'download';
    a.style = 'position:fixed;inset:0;display:block;background:#eef'; document.body.append(a);
  </script>)");
  ::setenv("ZORVA_TEST_CONTENT_FOLDER", pages.path().c_str(), 1);
  ::setenv("ZORVA_TEST_START_URL", "zorva-app://localhost/", 1);
  app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY);
  ::unsetenv("ZORVA_TEST_CONTENT_FOLDER");
  ::setenv("ZORVA_TEST_START_URL", server->url().c_str(), 1);
  // The packaged page cannot say when it is up: click until the user is asked.
  for (int i = 0; i < 30 && save_dialogs_shown() == 0; ++i) {
    click_link(*app);
    for (int j = 0; j < 20 && save_dialogs_shown() == 0; ++j) std::this_thread::sleep_for(50ms);
  }
  choose(dir / "saved-notes.txt", "Return", "ctrl+a");
  EXPECT_TRUE(holds(dir / "saved-notes.txt", "packaged notes"));
  EXPECT_EQ(names_in(dir.path()), "saved-notes.txt ");
}

// Whether a message titled "Download failed" is on screen, and closes it.
bool failure_shown() {
  std::string found;
  for (int i = 0; i < 100 && found.empty(); ++i) {
    found = run_command("xdotool search --onlyvisible --name '^Download failed$' 2>/dev/null | head -n1");
    std::this_thread::sleep_for(50ms);
  }
  if (found.empty()) return false;
  run_command("xdotool windowactivate --sync " + found + " key --clearmodifiers Return");
  return true;
}

// A transfer the server cuts off half-way is no download: the file the user
// agreed to replace keeps what it held, no truncated file appears under a
// new name, nothing half-written is left, and the user is told.
TEST_F(WindowTest, ATransferCutOffHalfWayReplacesNothingAndSaysSo) {
  TempDir dir;
  server->set_cut_off("/cut/cut.bin", 307200, 153600);
  server->set_cut_off("/cut/new.bin", 307200, 153600);
  write_text(dir / "cut.bin", "the user's old file");
  server->set_file("/step", "1");
  start(std::string(kAwaitMarkers) + kOffer + R"(
    const step = async (n) => { while ((await (await fetch('/step', { cache: 'no-store' })).text()) !== String(n)) await new Promise((r) => setTimeout(r, 50)); };
    await download('/cut/cut.bin', '');
    await step(2);
    await download('/cut/new.bin', '');
  )");
  EXPECT_EQ(report(), "\"offered\"");
  click_link(*app);
  choose(dir / "cut.bin", "Return", "ctrl+a");
  std::this_thread::sleep_for(1s);
  run_command("xdotool key --clearmodifiers Return");  // yes, replace it
  EXPECT_TRUE(failure_shown()) << "the user was not told";
  EXPECT_EQ(read_text(dir / "cut.bin"), "the user's old file");
  server->set_file("/step", "2");
  EXPECT_EQ(report(), "\"offered\"");
  click_link(*app);
  choose(dir / "new.bin", "Return", "ctrl+a");
  EXPECT_TRUE(failure_shown()) << "the user was not told";
  EXPECT_EQ(names_in(dir.path()), "cut.bin ") << "nothing else, nothing half-written";
}

// An attachment written by hand: `body` with these headers, then the end of
// the connection.
std::string attachment(const std::string& name, const std::string& headers, const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; "
         "filename=\"" +
         name + "\"\r\n" + headers + "\r\n" + body;
}

// A chunked body: `count` chunks of `size` bytes, then the last chunk when
// `whole`, else the first `cut` bytes of one more chunk, where the server stops.
std::string chunks(int count, std::size_t size, bool whole, std::size_t cut = 0) {
  char line[32];
  std::snprintf(line, sizeof line, "%zx\r\n", size);
  std::string body;
  for (int i = 0; i < count; ++i) body += line + std::string(size, 'c') + "\r\n";
  return whole ? body + "0\r\n\r\n" : body + line + std::string(cut, 'c');
}

// A transfer that announces no length is whole only when it ended as the
// protocol ends it: a chunked body cut off before its last chunk, or a body
// that runs to the end of the connection when that connection is torn down,
// is told to the user and saves nothing; the same bodies ended properly save.
TEST_F(WindowTest, ATransferWithoutALengthIsWholeOnlyWhenItEndedProperly) {
  TempDir dir;
  const std::string chunked = "Transfer-Encoding: chunked\r\nConnection: close\r\n";
  server->set_raw("/chunked-cut.bin", attachment("chunked-cut.bin", chunked, chunks(10, 50000, false, 20000)));
  server->set_raw("/reset.bin", attachment("reset.bin", "Connection: close\r\n", std::string(500000, 'r')), 0ms,
                  TestServer::Ending::reset);
  server->set_raw("/chunked.bin", attachment("chunked.bin", chunked, chunks(10, 50000, true)));
  server->set_raw("/to-the-end.bin", attachment("to-the-end.bin", "Connection: close\r\n", std::string(500000, 'e')));
  server->set_file("/step", "1");
  start(std::string(kAwaitMarkers) + kOffer + R"(
    const step = async (n) => { while ((await (await fetch('/step', { cache: 'no-store' })).text()) !== String(n)) await new Promise((r) => setTimeout(r, 50)); };
    for (const [n, name] of ['chunked-cut.bin', 'reset.bin', 'chunked.bin', 'to-the-end.bin'].entries()) {
      await step(n + 1);
      await download('/' + name, '');
    }
  )");
  const auto save = [&](int step, const std::string& name) {
    server->set_file("/step", std::to_string(step));
    EXPECT_EQ(report(), "\"offered\"") << name;
    click_link(*app);
    choose(dir / name, "Return", "ctrl+a");
  };
  save(1, "chunked-cut.bin");
  EXPECT_TRUE(failure_shown()) << "a chunked body cut off was taken as whole";
  save(2, "reset.bin");
  EXPECT_TRUE(failure_shown()) << "a body whose connection was torn down was taken as whole";
  save(3, "chunked.bin");
  EXPECT_TRUE(holds(dir / "chunked.bin", std::string(500000, 'c')));
  save(4, "to-the-end.bin");
  EXPECT_TRUE(holds(dir / "to-the-end.bin", std::string(500000, 'e')));
  EXPECT_EQ(names_in(dir.path()), "chunked.bin to-the-end.bin ") << "nothing else, nothing half-written";
}

// The app's own message waits its turn in the one queue of dialogs: a
// download that fails while the page's question is on screen is told once
// that question is answered, not over it.
TEST_F(WindowTest, ADownloadThatFailsWhileThePageAsksIsToldOnceThePageIsAnswered) {
  TempDir dir;
  const std::string response =
      attachment("late-cut.bin", "Content-Length: 300000\r\nConnection: close\r\n", std::string(100000, 'p'));
  server->set_raw_with_pause("/late-cut.bin", response, response.size(), 4000ms);  // then it is cut off
  server->set_file("/step", "1");
  start(std::string(kAwaitMarkers) + kOffer + R"(
    const step = async (n) => { while ((await (await fetch('/step', { cache: 'no-store' })).text()) !== String(n)) await new Promise((r) => setTimeout(r, 50)); };
    await download('/late-cut.bin', '');
    await step(2);
    report({ answered: await confirm('Keep going?') });
  )");
  EXPECT_EQ(report(), "\"offered\"");
  click_link(*app);
  choose(dir / "late-cut.bin", "Return", "ctrl+a");
  server->set_file("/step", "2");
  const std::string main = app->window_id();
  const std::string others = "xdotool search --onlyvisible --pid " + std::to_string(app->pid()) +
                             " 2>/dev/null | grep -vx " + main + " | head -n1";
  std::string asking;  // the page's question, once the save dialog has gone
  for (int i = 0; i < 200 && asking.empty(); ++i) {
    std::this_thread::sleep_for(50ms);
    if (save_dialogs_shown() == 0) asking = run_command(others);
  }
  ASSERT_FALSE(asking.empty()) << "the page's question is not on screen";
  std::this_thread::sleep_for(4s);  // the transfer is cut off meanwhile
  EXPECT_EQ(run_command("xdotool search --onlyvisible --name '^Download failed$' 2>/dev/null | wc -l"), "0")
      << "the message came over the page's question";
  run_command("xdotool windowactivate --sync " + asking + " key --clearmodifiers Escape");
  EXPECT_EQ(report(), R"({"answered":false})");
  EXPECT_TRUE(failure_shown()) << "the user was not told once the page's question was answered";
  EXPECT_EQ(names_in(dir.path()), "") << "nothing half-written";
}

// A suggested name longer than a file's name may be: the dialog starts with
// one that fits (its extension kept), and Enter alone saves under it.
TEST_F(WindowTest, ASuggestedNameTooLongForAFileIsCutAndEnterSavesIt) {
  const std::string fitted = std::string(251, 'n') + ".txt";
  server->set_raw("/long-name",
                  attachment(std::string(300, 'n') + ".txt", "Content-Length: 4\r\nConnection: close\r\n", "long"));
  TempDir home;  // where the dialog starts: no download folder is set there
  server->set_page(std::string(kAwaitMarkers) + kOffer + "await download('/long-name');");
  app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY, std::vector<std::string>{},
                                     [&home] { ::setenv("HOME", home.path().c_str(), 1); });
  EXPECT_EQ(report(), "\"offered\"");
  click_link(*app);
  std::string dialog;
  for (int i = 0; i < 200 && dialog.empty(); ++i) {
    dialog = run_command("xdotool search --onlyvisible --name '^Save Download$' 2>/dev/null | head -n1");
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(dialog.empty()) << "no save dialog";
  run_command("xdotool windowactivate --sync " + dialog);
  std::this_thread::sleep_for(700ms);
  run_command("xdotool key --clearmodifiers Return");
  EXPECT_TRUE(holds(home / fitted, "long")) << "nothing saved under the fitted name";
  EXPECT_EQ(save_dialogs_shown(), 0) << "the dialog stayed open";
}

// A click on a link whose server takes its time to answer is still the
// user's: the click goes with the navigation it started, not with a clock.
TEST_F(WindowTest, AClickOnALinkToASlowServerDownloads) {
  TempDir dir;
  server->set_raw("/slow.txt", attachment("slow.txt", "Content-Length: 4\r\nConnection: close\r\n", "slow"), 1500ms);
  start(std::string(kAwaitMarkers) + kOffer + "await download('/slow.txt');");
  EXPECT_EQ(report(), "\"offered\"");
  click_link(*app);
  choose(dir / "slow.txt", "Return", "ctrl+a");
  EXPECT_TRUE(holds(dir / "slow.txt", "slow"));
}

// A foreign frame that starts downloads all the time gets no dialog when the
// user clicks the app's own in-page link: the click was not for its download.
TEST_F(WindowTest, AForeignFramesDownloadCannotRideTheUsersClick) {
  std::string foreign = server->url();
  foreign.replace(foreign.find("127.0.0.1"), 9, "localhost");
  server->set_raw("/foreign-19.sh",
                  attachment("foreign-19.sh", "Content-Length: 5\r\nConnection: close\r\n", "echo\n"));
  server->set_file("/foreign.html", R"(<!doctype html><script>
setInterval(() => document.body.append(Object.assign(document.createElement('iframe'),
    { src: '/foreign-19.sh', style: 'display:none' })), 150);
</script>)");
  start(std::string(kAwaitMarkers) + kOffer + "document.body.append(Object.assign(document.createElement('iframe'), " +
        "{ src: " + js(foreign + "foreign.html") + " }));\nawait new Promise((r) => setTimeout(r, 500));\n" +
        "await download('#section2');\nreport('clicked');");
  EXPECT_EQ(report(), "\"offered\"");
  click_link(*app);
  EXPECT_EQ(report(), "\"clicked\"");
  int most = 0;
  for (int i = 0; i < 40; ++i) {
    most = std::max(most, save_dialogs_shown());
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(most, 0) << "a foreign frame's download rode the user's click";
}

// A name as long as a name may be downloads whole (its partial file's name
// fits too), and what a run killed mid-transfer recorded as its own partial
// files is removed at the next start, nothing else.
TEST_F(WindowTest, LongNamesDownloadAndAKilledRunsLeftoversGoAtTheNextStart) {
  TempDir dir, state;
  const std::string longest = std::string(251, 'n') + ".txt";
  server->set_file("/long.txt", "long name, whole");
  make_dirs(state / "com.zorva.workspace");
  write_text(dir / ".report.pdf.part-123456", "half");
  write_text(dir / ".report.pdf.part-123456.wkdownload", "half");
  write_text(dir / ".kept.part-654321", "not recorded");
  write_text(dir / "notes.txt", "recorded, but no partial file's name");
  write_text(state / "com.zorva.workspace/downloads-in-progress",
             dir / ".report.pdf.part-123456\n" + dir / "notes.txt\n");
  server->set_page(std::string(kAwaitMarkers) + kOffer + "const name = " + js(longest) + R"(;
    await download('/long.txt', name);
  )");
  app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY, std::vector<std::string>{},
                                     [&state] { ::setenv("XDG_STATE_HOME", state.path().c_str(), 1); });
  EXPECT_EQ(report(), "\"offered\"");
  click_link(*app);
  choose(dir / longest, "Return", "ctrl+a");
  EXPECT_TRUE(holds(dir / longest, "long name, whole"));
  EXPECT_EQ(names_in(dir.path()), ".kept.part-654321 " + longest + " notes.txt ");
}

// A page's script clicking download links opens no dialog by itself, and
// after one click of the user's, a hundred scripted clicks put one dialog on
// screen at a time, within the page's bound, all gone with the document.
TEST_F(WindowTest, DownloadDialogsWaitTheirTurnAndNeedTheUsersClick) {
  server->set_file("/data.json", R"({"fresh":true})");
  start(std::string(kAwaitMarkers) + kOffer + R"(
    // data: links, so that transfers waiting for their dialog hold none of
    // the few connections to the server the page reports to.
    const scripted = (name) => { const a = document.createElement('a'); a.href = 'data:application/json,{}'; a.download = name; document.body.append(a); a.click(); a.remove(); };
    if (sessionStorage.getItem('reloaded')) return report('reloaded');
    scripted('unasked.json');
    await new Promise((r) => setTimeout(r, 1500));
    await report('nobody asked');
    await download('data:application/json,{}', 'asked.json');
    for (let i = 0; i < 100; ++i) {
      scripted('burst' + i + '.json');
      await new Promise((r) => setTimeout(r, 60));
    }
    await report('burst sent');
    sessionStorage.setItem('reloaded', '1');
    await new Promise((r) => setTimeout(r, 1000));
    location.reload();
  )");
  EXPECT_EQ(report(), "\"nobody asked\"");
  EXPECT_EQ(save_dialogs_shown(), 0) << "a download no click started asked where to save";
  EXPECT_EQ(report(), "\"offered\"");
  click_link(*app);
  int most = 0;
  bool sent = false;
  for (int i = 0; i < 400 && !sent && most <= 1; ++i) {
    most = std::max(most, save_dialogs_shown());
    sent = server->next_report(50ms).has_value();
  }
  EXPECT_TRUE(sent) << "the burst never ended";
  EXPECT_EQ(most, 1) << "more than one save dialog on screen at once";
  EXPECT_EQ(report(), "\"reloaded\"");
  for (int i = 0; i < 40 && save_dialogs_shown() > 0; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(save_dialogs_shown(), 0) << "the ended document's dialogs stayed";
}

}  // namespace
}  // namespace zorva::test
