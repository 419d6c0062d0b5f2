// The open and save choosers, driven with keys as a user would (GTK's own
// chooser: no portal runs here), and what the chosen paths admit.

#include <thread>

#include "support/temp_dir.h"
#include "window/chooser_keys.h"
#include "window/window_fixture.h"

namespace zorva::test {
namespace {

using namespace std::chrono_literals;

class Chooser : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    for (const char* folder : {"A/sub/deeper", "A/sub/.hidden", "B/inner", "outside"}) make_dirs(dir / folder);
    for (const char* file : {"A/sub/deeper/f.txt", "A/sub/.hidden/f", "B/direct.txt", "B/inner/deep.txt",
                             "outside/secret.txt", "existing.txt"})
      write_text(dir / file, "");
  }
  // Asks for the dialog `command` with `options`, lets the test drive it,
  // then reports its answer and which of `probes` (paths below the temp
  // folder) the file scope admits.
  void ask(const std::string& command, const std::string& options, const std::string& probes) {
    start(std::string(kAwaitMarkers) + "const dir = " + js(dir.path()) + ";\n" + R"(
      const answer = await zorva.invoke('plugin:dialog|)" +
          command + R"(', { options: )" + options + R"( })
        .catch((e) => ({ error: e }));
      const admitted = {};
      for (const path of )" +
          probes + R"() admitted[path] = await zorva.invoke('test_in_scope', { path: dir + '/' + path });
      report({ answer, admitted });
    )");
  }
  TempDir dir;
};

TEST_F(Chooser, AFolderChosenRecursivelyAdmitsEverythingBelowItButHiddenNames) {
  ask("open", "{ directory: true, recursive: true, title: 'Pick a project' }",
      "['A', 'A/sub/deeper/f.txt', 'A/sub/new.txt', 'A/sub/.hidden/f', 'B/direct.txt', 'outside/secret.txt']");
  choose(dir / "A/");
  EXPECT_EQ(report(),
            R"({"answer":)" + js(dir / "A") +
                R"(,"admitted":{"A":true,"A/sub/deeper/f.txt":true,)"
                R"("A/sub/new.txt":true,"A/sub/.hidden/f":false,"B/direct.txt":false,"outside/secret.txt":false}})");
}

TEST_F(Chooser, AFolderChosenWithoutRecursiveAdmitsItsDirectEntriesOnly) {
  ask("open", "{ directory: true }", "['B', 'B/direct.txt', 'B/inner', 'B/inner/deep.txt', 'A/sub/deeper/f.txt']");
  choose(dir / "B/");
  EXPECT_EQ(report(), R"({"answer":)" + js(dir / "B") +
                          R"(,"admitted":{"B":true,"B/direct.txt":true,"B/inner":true,)"
                          R"("B/inner/deep.txt":false,"A/sub/deeper/f.txt":false}})");
}

TEST_F(Chooser, MultipleAnswersAListAndACancelledChooserAdmitsNothing) {
  ask("open", "{ multiple: true, filters: [{ name: 'Text', extensions: ['txt'] }] }",
      "['B/direct.txt', 'B/inner/deep.txt']");
  choose(dir / "B/direct.txt");
  EXPECT_EQ(report(), R"({"answer":[)" + js(dir / "B/direct.txt") +
                          R"(],"admitted":{"B/direct.txt":true,"B/inner/deep.txt":false}})");
  app.reset();
  ask("open", "{ defaultPath: dir + '/A' }", "['A', 'A/sub/deeper/f.txt']");
  choose(dir / "A/sub/deeper/f.txt", "Escape Escape");
  EXPECT_EQ(report(), R"({"answer":null,"admitted":{"A":false,"A/sub/deeper/f.txt":false}})");
}

TEST_F(Chooser, SaveAnswersTheTypedPathAdmitsItAndAsksBeforeReplacing) {
  ask("save", "{ defaultPath: dir + '/suggested.txt', title: 'Save notes' }", "['saved.txt', 'existing.txt']");
  choose(dir / "saved.txt", "Return", "ctrl+a");
  EXPECT_EQ(report(),
            R"({"answer":)" + js(dir / "saved.txt") + R"(,"admitted":{"saved.txt":true,"existing.txt":false}})");
  app.reset();
  ask("save", "{}", "['existing.txt']");
  choose(dir / "existing.txt", "Return", "ctrl+a");
  // GTK asks whether to replace the file; nothing is answered until the user says so.
  EXPECT_FALSE(server->next_report(1500ms)) << "answered before the replace question";
  run_command("xdotool key --clearmodifiers Return");
  EXPECT_EQ(report(), R"({"answer":)" + js(dir / "existing.txt") + R"(,"admitted":{"existing.txt":true}})");
}

}  // namespace
}  // namespace zorva::test
