#pragma once
// Shared by the window tests: one test server for the whole run, the real app
// started per test.

#include <gtest/gtest.h>

#include <memory>

#include "window/app_process.h"
#include "window/test_server.h"

namespace zorva::test {

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!server) server = new TestServer();
  }
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run the tests through scripts/test.sh)";
    server->clear_reports();
  }

  // Serves `script` as the page and starts the app on it.
  void start(const std::string& script) {
    server->set_page(script);
    app = std::make_unique<AppProcess>();
  }

  // The page's next report; fails the test (with the app's output) when none comes.
  std::string report() {
    auto got = server->next_report();
    if (!got) {
      app.reset();
      ADD_FAILURE() << "the page reported nothing";
      return {};
    }
    return *got;
  }

  // Waits in the page until the marker globals have been set (they arrive as
  // the first page commits, which may be after a module starts running).
  static constexpr const char* kAwaitMarkers =
      "for (let i = 0; i < 500 && window.__ZORVA_DESKTOP__ === undefined; ++i) "
      "await new Promise((r) => setTimeout(r, 10));\n";

  static inline TestServer* server = nullptr;
  std::unique_ptr<AppProcess> app;
};

// JSON string literal of a text, for building expected reports.
std::string js(const std::string& text);

}  // namespace zorva::test
