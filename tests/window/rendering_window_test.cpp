// An engine that cannot draw with the GPU on this machine (the test build's
// ZORVA_TEST_FAIL_RENDERING) costs the user one slow start: the window goes
// over to software rendering, the page runs, and later starts draw in
// software from the first; ZORVA_HARDWARE_ACCELERATION forces either way.
// The page tells which it got: 3D transforms are the GPU's alone.

#include <stdlib.h>

#include <thread>

#include "support/temp_dir.h"
#include "window/window_fixture.h"

namespace zorva::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kReportRendering = R"(
  report({ gpu: matchMedia('(-webkit-transform-3d)').matches, recovered: window.__ZORVA_RECOVERED_FROM__ ?? null,
           answers: await zorva.invoke('plugin:path|basename', { path: '/a/b' }) });
)";

constexpr const char* kFellBack = "drawing in software from now on";
constexpr const char* kQuestion = "The workspace stopped again";

struct RenderingTest : WindowTest {
  TempDir state;
  std::string file() const { return state / "com.zorva.workspace/rendering.json"; }
  // Starts the app on the page that reports its rendering, with `fault` and
  // `forced` (the user's word) in its environment where given.
  void run_app(const std::string& fault, const std::string& forced = {}) {
    server->set_page(kReportRendering);
    app = std::make_unique<AppProcess>(ZORVA_TEST_APP_BINARY, std::vector<std::string>{}, [this, fault, forced] {
      ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
      if (!fault.empty()) ::setenv("ZORVA_TEST_FAIL_RENDERING", fault.c_str(), 1);
      if (!forced.empty()) ::setenv("ZORVA_HARDWARE_ACCELERATION", forced.c_str(), 1);
    });
  }
  // Closes the window as a user does; the app's output.
  std::string close() {
    if (!app) return {};  // gone with a report that never came
    run_command("xdotool windowactivate --sync " + app->window_id() + " key --clearmodifiers alt+F4");
    const auto ended = app->wait(10s);
    EXPECT_TRUE(ended) << "the app ended with its window";
    app.reset();
    return ended ? ended->output : "";
  }
};

bool says(const std::string& output, const std::string& what) { return output.find(what) != std::string::npos; }

TEST_F(RenderingTest, AProcessThatEndsAtStartTwiceMeansSoftwareFromThenOnForThisMachine) {
  run_app("ends-at-start");
  EXPECT_EQ(report(), R"({"gpu":false,"recovered":"ended","answers":"b"})") << "the page runs, drawn in software";
  std::string output = close();
  EXPECT_TRUE(says(output, "it ended twice at the start, before anything was drawn: drawing in software from now on"))
      << output;
  EXPECT_FALSE(says(output, "asking")) << "the user was asked: " << output;
  EXPECT_EQ(read_text(file()), "{\"rendering\":\"software\"}\n");

  // The next start draws in software from the first: no end, nothing said.
  run_app("ends-at-start");
  EXPECT_EQ(report(), R"({"gpu":false,"recovered":null,"answers":"b"})");
  output = close();
  EXPECT_FALSE(says(output, "web process ended")) << output;
}

TEST_F(RenderingTest, APageThatDrawsNothingMeansSoftwareFromThenOn) {
  run_app("no-paint");
  EXPECT_EQ(report(), R"({"gpu":true,"recovered":null,"answers":"b"})") << "it runs, but shows nothing";
  EXPECT_EQ(report(), R"({"gpu":false,"recovered":"ended","answers":"b"})") << "started again in software";
  const std::string output = close();
  EXPECT_TRUE(says(output, "Nothing of the page was drawn 10s after it loaded: drawing in software from now on"))
      << output;
  EXPECT_EQ(read_text(file()), "{\"rendering\":\"software\"}\n");
}

TEST_F(RenderingTest, TheUsersWordForcesEitherWayForTheRunAndAnUnreadableWordOrFileIsSaid) {
  struct Case {
    const char* kept;    // the state file's text; null: none
    const char* forced;  // ZORVA_HARDWARE_ACCELERATION; empty: unset
    bool gpu;
    const char* said;  // on standard error; null: nothing of rendering
  };
  const Case cases[] = {
      {R"({"rendering":"software"})", "on", true, nullptr},
      {nullptr, "off", false, nullptr},
      {R"({"rendering":"software"})", "maybe", false, "ZORVA_HARDWARE_ACCELERATION=maybe is neither on nor off"},
      {R"({"rendering":"soft)", "", true, ") cannot be read: not a JSON object; drawing with the GPU"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kept ? c.kept : "no file") + " / " + c.forced);
    make_dirs(state / "com.zorva.workspace");
    if (c.kept) write_text(file(), c.kept);
    run_app("", c.forced);
    EXPECT_EQ(report(), std::string(R"({"gpu":)") + (c.gpu ? "true" : "false") + R"(,"recovered":null,"answers":"b"})");
    const std::string output = close();
    if (c.said) {
      EXPECT_TRUE(says(output, c.said)) << output;
    }
    EXPECT_FALSE(says(output, kFellBack)) << output;
    // The word is for the run: the file stays as it was.
    EXPECT_EQ(exists(file()) ? read_text(file()) : "no file", c.kept ? c.kept : "no file");
    ::unlink(file().c_str());
  }
}

// Forced on, an engine that keeps failing is left to the user as any page
// that keeps stopping: never software.
TEST_F(RenderingTest, ForcedOnTheGpuStaysAndThePageThatKeepsEndingIsTheUsersToDecide) {
  run_app("ends-at-start", "on");
  std::string question;
  for (int i = 0; i < 200 && question.empty(); ++i) {
    question = run_command("xdotool search --onlyvisible --name '^" + std::string(kQuestion) + "$' | head -n1");
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(question.empty()) << "no question after the second end";
  run_command("xdotool windowactivate --sync " + question + " key --clearmodifiers alt+q");
  const auto ended = app->wait(10s);
  ASSERT_TRUE(ended) << "the app did not quit";
  EXPECT_FALSE(says(ended->output, kFellBack)) << ended->output;
  EXPECT_FALSE(exists(file()));
}

}  // namespace
}  // namespace zorva::test
