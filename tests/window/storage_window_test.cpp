// What the page keeps on this machine outlives the app: cookies with a
// lifetime, local storage, across a quit and a new start on the same user
// folders; a cookie without a lifetime ends with the app, as in browsers. And
// what a page on the content address can keep.

#include <cstdlib>
#include <thread>

#include <filesystem>

#include "support/temp_dir.h"
#include "window/window_fixture.h"

namespace zorva::test {
namespace {

using namespace std::chrono_literals;

TEST_F(WindowTest, CookiesAndStorageOutliveAQuitAndANewStart) {
  TempDir home;
  // Both runs on the same user folders, as one user's two starts.
  const auto same_user = [&home] {
    for (const char* name : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
      ::setenv(name, (home / name).c_str(), 1);
  };
  server->set_page(R"(
    if (!localStorage.getItem('kept')) {
      document.cookie = 'kept=1; max-age=31536000; path=/';
      document.cookie = 'session=1; path=/';
      localStorage.setItem('kept', '1');
      report({ set: document.cookie.split('; ').sort() });
    } else {
      report({ again: document.cookie.split('; ').sort(), storage: localStorage.getItem('kept') });
    }
  )");
  app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY, std::vector<std::string>{}, same_user);
  ASSERT_EQ(report(), R"({"set":["kept=1","session=1"]})");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  run_command("xdotool windowactivate --sync " + app->window_id() + " key --clearmodifiers alt+F4");
  ASSERT_TRUE(app->wait(std::chrono::seconds(10))) << "the app did not quit when its window closed";
  app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY, std::vector<std::string>{}, same_user);
  EXPECT_EQ(report(), R"({"again":["kept=1"],"storage":"1"})");
}

// What a page on the content address can keep, as the README says: local
// storage and IndexedDB; Cache Storage for entries named by web addresses.
// The engine gives cookies and service workers only to web addresses (and
// has no way to extend them to an application's scheme), so there
// `document.cookie` stays empty and registering a service worker fails.
TEST_F(WindowTest, TheContentAddressKeepsStorageButNoCookiesOrServiceWorkers) {
  TempDir root;
  make_dirs(root / "pages");
  write_text(root / "pages/worker.js", "self.addEventListener('fetch', () => {});");
  write_text(root / "pages/probe.html", R"(<!doctype html><meta charset="utf-8"><script type="module">
const failed = (e) => e.name + ': ' + e.message;
const kept = {};
document.cookie = 'kept=1; max-age=3600; path=/';
kept.cookie = document.cookie;
localStorage.setItem('kept', '1');
kept.local = localStorage.getItem('kept');
kept.indexedDB = await new Promise((done) => {
  const open = indexedDB.open('kept');
  open.onsuccess = () => done('open');
  open.onerror = () => done(String(open.error));
});
const cache = await caches.open('kept');
await cache.put('https://example.com/k', new Response('web address'));
kept.cache = await cache.match('https://example.com/k').then((r) => r.text());
kept.cacheOwnAddress = await cache.put('k', new Response('own')).then(() => 'kept', failed);
kept.serviceWorker = await navigator.serviceWorker.register('worker.js').then(() => 'registered', failed);
fetch(')" + server->url() + R"(report', { method: 'POST', mode: 'no-cors', body: JSON.stringify(kept) });
</script>)");
  ::setenv("ZORVA_TEST_CONTENT_FOLDER", (root / "pages").c_str(), 1);
  start("location.href = 'zorva-app://localhost/probe.html';");
  EXPECT_EQ(report(), R"({"cookie":"","local":"1","indexedDB":"open","cache":"web address",)"
                      R"("cacheOwnAddress":"TypeError: Request url is not HTTP/HTTPS",)"
                      R"("serviceWorker":"TypeError: serviceWorker.register() must be called with a script URL whose )"
                      R"(protocol is either HTTP or HTTPS"})");
  ::unsetenv("ZORVA_TEST_CONTENT_FOLDER");
}

// The first start with a large folder of old site data: a window says so
// while the copy runs off the main thread, a second launch meanwhile hands
// over and ends without touching the copy, and the copy arrives whole.
TEST_F(WindowTest, TheFirstStartsCopyOfOldSiteDataSurvivesASecondLaunch) {
  TempDir data, runtime;
  ::chmod(runtime.path().c_str(), 0700);
  constexpr int kFiles = 100000;
  for (int folder = 0; folder < 100; ++folder) {
    const std::string at = data / ("webkitgtk/IndexedDB/origin" + std::to_string(folder));
    make_dirs(at);
    for (int i = 0; i < kFiles / 100; ++i) write_text(at + "/" + std::to_string(i), "record " + std::to_string(i));
  }
  const auto same_user = [&] {
    ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  };
  server->set_page("report('up');");
  app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY, std::vector<std::string>{}, same_user);
  std::string note;
  for (int i = 0; i < 100 && note.empty(); ++i) {
    note = run_command("xdotool search --onlyvisible --name '^ZORVA Workspace$' 2>/dev/null | head -n1");
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_FALSE(note.empty()) << "no window while the copy ran";
  EXPECT_TRUE(std::filesystem::exists(data / "zorva-workspace.carrying-over")) << "the copy was not under way";
  AppProcess second(ZORVA_TEST_APP_BINARY, {}, same_user);
  const auto ended = second.wait(std::chrono::seconds(20));
  ASSERT_TRUE(ended) << "the second launch did not end";
  EXPECT_EQ(ended->code, 0) << ended->output;
  EXPECT_EQ(report(), "\"up\"");
  std::size_t copied = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data / "zorva-workspace/IndexedDB"))
    copied += entry.is_regular_file();
  EXPECT_EQ(copied, static_cast<std::size_t>(kFiles));
  EXPECT_EQ(read_text(data / "zorva-workspace/IndexedDB/origin99/999"), "record 999");
  EXPECT_FALSE(std::filesystem::exists(data / "zorva-workspace.carrying-over"));
}

}  // namespace
}  // namespace zorva::test
