// What the page keeps on this machine outlives the app: cookies with a
// lifetime, local storage, across a quit and a new start on the same user
// folders; a cookie without a lifetime ends with the app, as in browsers.

#include <cstdlib>
#include <thread>

#include "support/temp_dir.h"
#include "window/window_fixture.h"

namespace zorva::test {
namespace {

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

}  // namespace
}  // namespace zorva::test
