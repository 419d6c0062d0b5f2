// The drag service through the in-memory backend over a real scope: what it
// hands the window to drag, what it answers once the drag ends, and what it
// refuses before any drag, the user's press left unspent.

#include "services/drag_service.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "permissions/run_scope.h"
#include "support/service_harness.h"
#include "support/temp_dir.h"

namespace zorva::services {
namespace {

using test::Answered;
using test::failed;

class DragServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::make_dirs(A);
    test::make_dirs(dir / "outside");
    test::write_text(A + "/a.txt", "a");
    test::write_text(A + "/b.txt", "b");
    test::write_text(dir / "outside/secret.txt", "s");
    ASSERT_EQ(::symlink("a.txt", (A + "/link").c_str()), 0);
    scope->allow_folder(A, true);
  }

  test::TempDir dir;
  std::string A = dir / "A";
  test::ServiceHarness harness;
  std::shared_ptr<permissions::RunScope> scope = std::make_shared<permissions::RunScope>();
  calls::Service drag = drag_service(*harness.app, scope);
  shell::fake::FakeWindow& window = harness.app->window("main");
};

std::string list(const std::vector<std::string>& paths) {
  std::string out = "[";
  for (const std::string& path : paths) out += (out.size() > 1 ? ",\"" : "\"") + path + "\"";
  return out + "]";
}

TEST_F(DragServiceTest, DragsTheAdmittedFilesAndAnswersWhatTheDropSiteDid) {
  const std::pair<shell::DragOutcome, const char*> outcomes[] = {
      {shell::DragOutcome::copied, R"("copied")"},
      {shell::DragOutcome::moved, R"("moved")"},
      {shell::DragOutcome::cancelled, R"("cancelled")"},
  };
  for (const auto& [outcome, answer] : outcomes) {
    window.press_held = true;
    const auto answered = harness.send(
        drag, "start_drag", R"({"paths":)" + list({A + "/a.txt", "file://" + A + "/b.txt", A + "/link"}) + "}");
    EXPECT_FALSE(*answered) << "answered before the drag ended";
    window.end_drag(outcome);
    EXPECT_EQ(*answered, (Answered{true, answer}));
  }
  ASSERT_EQ(window.drags.size(), 3u);
  // A URL goes as its path, a link as the file it names.
  EXPECT_EQ(window.drags.front().paths, (std::vector<std::string>{A + "/a.txt", A + "/b.txt", A + "/a.txt"}));
  EXPECT_FALSE(window.drags.front().allow_move);
  window.press_held = true;
  (void)harness.send(drag, "start_drag", R"({"paths":)" + list({A + "/a.txt"}) + R"(,"options":{"allowMove":true}})");
  EXPECT_TRUE(window.drags.back().allow_move);
}

// Each list is refused as a whole before the window is asked: nothing is
// dragged and the press stays for a list that passes.
TEST_F(DragServiceTest, RefusesAListThatIsNotAllAdmittedAndThere) {
  const std::string invalid = "invalid args `paths` for command `start_drag`: ";
  const std::vector<std::string> too_many(kMostDraggedPaths + 1, A + "/a.txt");
  const std::pair<std::string, Answered> cases[] = {
      {R"({"paths":[]})", failed(invalid + "no path to drag")},
      {R"({"paths":)" + list(too_many) + "}", failed(invalid + "at most 256 paths go in one drag")},
      {R"({"paths":"/a.txt"})", failed(invalid + "invalid type: string \"/a.txt\", expected a sequence")},
      {R"({"paths":["a.txt"]})", failed(invalid + "not an absolute path: a.txt")},
      {R"({"paths":[")" + A + R"(/../outside/secret.txt"]})",
       failed(invalid + "cannot traverse directory, rewrite the path without the use of `../`")},
      {R"({"paths":["https://example.com/a.txt"]})", failed(invalid + "URL is not a valid path")},
      {R"({"paths":)" + list({A + "/a.txt", dir / "outside/secret.txt"}) + "}",
       failed("forbidden path: " + (dir / "outside/secret.txt"))},
      {R"({"paths":)" + list({A + "/missing.txt"}) + "}",
       failed("failed to get metadata of path: " + A +
              "/missing.txt with error: No such file or directory (os error 2)")},
      {R"({"paths":)" + list({A + "/a.txt"}) + R"(,"options":{"allowMove":"yes"}})",
       failed("invalid args `options` for command `start_drag`: `allowMove` must be a boolean")},
  };
  window.press_held = true;
  for (const auto& [args, answer] : cases) EXPECT_EQ(harness.call(drag, "start_drag", args), answer) << args;
  EXPECT_TRUE(window.drags.empty());
  EXPECT_TRUE(window.press_held) << "a refused list spends no press";
}

}  // namespace
}  // namespace zorva::services
