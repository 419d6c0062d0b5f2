#pragma once
// Shared by the window tests: one test server for the whole run on a port of
// its own choosing, and per test the app, built as the product is, opening the
// server's address (zorva_test_app: the product with a start address the test
// chooses, and two commands that throw). A test that cannot run fails.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "window/app_process.h"
#include "window/test_server.h"

namespace zorva::test {

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (server) return;
    try {
      server = new TestServer();
      ::setenv("ZORVA_TEST_START_URL", server->url().c_str(), 1);  // read by zorva_test_app
    } catch (const std::exception& error) {
      server_error = error.what();
    }
  }
  void SetUp() override {
    if (!std::getenv("DISPLAY")) FAIL() << "no display (run the tests through scripts/test.sh)";
    if (!server) FAIL() << server_error;
    server->clear_reports();
  }

  // Serves `script` as the page and starts the app on it.
  void start(const std::string& script) {
    server->set_page(script);
    app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY);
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

 public:
  // Waits in the page until the marker globals have been set (they arrive as
  // the first page commits, which may be after a module starts running).
  static constexpr const char* kAwaitMarkers =
      "for (let i = 0; i < 500 && window.__ZORVA_DESKTOP__ === undefined; ++i) "
      "await new Promise((r) => setTimeout(r, 10));\n";

 protected:
  static inline TestServer* server = nullptr;
  static inline std::string server_error;
  std::unique_ptr<AppProcess> app;
};

// JSON string literal of a text, for building expected reports.
std::string js(const std::string& text);

}  // namespace zorva::test
