// The dialog service through the in-memory backend: what it asks the platform
// to show, what it answers for the button pressed or the paths chosen, what
// a choice admits to the file-system scope, and its argument errors.

#include "services/dialog_service.h"

#include <gtest/gtest.h>

#include "support/service_harness.h"

namespace zorva::services {
namespace {

using test::Answered;
using test::failed;

// Records what the dialogs admit.
struct Admitted final : shell::FileScope {
  // Each entry is tagged with how the path was admitted, "file", "folder" or "tree" for a
  // recursive folder, so one list shows kind, path and order together.
  void allow_file(std::string_view path) override { admitted.push_back("file " + std::string(path)); }
  void allow_folder(std::string_view path, bool recursive) override {
    admitted.push_back((recursive ? "tree " : "folder ") + std::string(path));
  }
  // Refuses every path, even one admitted before: this scope records and does not decide.
  Result<RootedPath> check(std::string_view path, shell::LastName) const override {
    return fail("forbidden path: " + std::string(path));
  }
  bool admits(std::string_view) const override { return false; }
  std::vector<std::string> admitted;
};

// The order of the members matters: `dialog` is built from the harness's app and from `chosen`,
// and `shown` refers into that app, so both must come after what they use. The service gets the
// same `chosen` the tests read afterwards.
class DialogServiceTest : public ::testing::Test {
 protected:
  test::ServiceHarness harness;
  std::shared_ptr<Admitted> chosen = std::make_shared<Admitted>();
  calls::Service dialog = dialog_service(*harness.app, chosen);
  shell::fake::FakeDialogs& shown = harness.app->fake_dialogs();
};

TEST_F(DialogServiceTest, MessagesAnswerTheButtonPressed) {
  struct Case {
    const char* command;
    std::string args;
    // Index into `buttons`, in the order shown. For `ask` and `confirm` button 0 answers true, so
    // pressing 1 of "Delete" and "Keep" answers false; `message` answers the button's name as a
    // JSON string.
    std::size_t pressed;
    std::vector<std::string> buttons;
    Answered answer;
  };
  const Case cases[] = {
      {"ask", R"({"message":"Delete?"})", 0, {"_Yes", "_No"}, {true, "true"}},
      {"ask",
       R"({"message":"Delete?","yesButtonLabel":"Delete","noButtonLabel":"Keep"})",
       1,
       {"Delete", "Keep"},
       {true, "false"}},
      {"confirm", R"({"message":"Go on?"})", 0, {"_OK", "_Cancel"}, {true, "true"}},
      {"message", R"({"message":"Saved."})", 0, {"_OK"}, {true, R"("Ok")"}},
      {"message",
       R"({"message":"Save?","buttons":"YesNoCancel"})",
       2,
       {"_Yes", "_No", "_Cancel"},
       {true, R"("Cancel")"}},
  };
  for (const Case& c : cases) {
    // One press for one call. The call after the loop sets none, which stands for a dialog closed
    // without a button.
    shown.button_answers = {c.pressed};
    EXPECT_EQ(harness.call(dialog, c.command, c.args), c.answer) << c.args;
    ASSERT_FALSE(shown.messages.empty());
    // The defaults are standard buttons; a label the page gave is its own.
    std::vector<shell::Label> marked;
    // A leading underscore is enough to tell the two apart here, because no page label in the
    // cases begins with one.
    for (const std::string& label : c.buttons)
      marked.push_back(label.starts_with('_') ? shell::standard_label(label) : shell::marked_label(label));
    EXPECT_EQ(shown.messages.back().buttons, marked) << c.args;
  }
  // Closed without a button: the cancel button's answer.
  EXPECT_EQ(harness.call(dialog, "ask", R"({"message":"Delete?"})"), (Answered{true, "false"}));
}

TEST_F(DialogServiceTest, ChoicesAnswerThePathsAndAdmitThem) {
  // Each chooser takes one list of paths. This folder is asked for with `recursive`, so it must be
  // admitted as a tree and not as a plain folder.
  shown.file_answers = {std::vector<std::string>{"/home/me/notes"}};
  EXPECT_EQ(harness.call(dialog, "open", R"({"options":{"directory":true,"recursive":true}})"),
            (Answered{true, R"("/home/me/notes")"}));
  shown.file_answers = {std::vector<std::string>{"/a.txt", "/b.txt"}};
  // With `multiple` the answer is a list of paths; the single choice above answers a bare string.
  EXPECT_EQ(harness.call(dialog, "open", R"({"options":{"multiple":true}})"),
            (Answered{true, R"(["/a.txt","/b.txt"])"}));
  shown.file_answers = {std::vector<std::string>{"/c.txt"}};
  EXPECT_EQ(harness.call(dialog, "save", R"({"options":{"defaultPath":"/c.txt"}})"), (Answered{true, R"("/c.txt")"}));
  // No answer is left for this chooser, so it counts as cancelled: the call succeeds with null and
  // admits nothing.
  EXPECT_EQ(harness.call(dialog, "open", R"({"options":{}})"), (Answered{true, "null"})) << "cancelled";
  EXPECT_EQ(chosen->admitted,
            (std::vector<std::string>{"tree /home/me/notes", "file /a.txt", "file /b.txt", "file /c.txt"}));
  // The cancelled chooser was shown too, hence four for three choices. Index 2 is the save dialog,
  // the third call.
  ASSERT_EQ(shown.choosers.size(), 4u);
  EXPECT_EQ(shown.choosers[2].mode, shell::FileDialog::Mode::save);
  EXPECT_EQ(shown.choosers[2].default_path, "/c.txt");
}

TEST_F(DialogServiceTest, ArgumentErrorsNameTheArgument) {
  EXPECT_EQ(harness.call(dialog, "ask", "{}"),
            failed("invalid args `message` for command `ask`: command ask missing required key message"));
  EXPECT_EQ(harness.call(dialog, "open", R"({"options":{"multiple":"yes"}})").ok, false);
  // The expected prefix is 46 characters long, counting the opening quote of the JSON string; the
  // reason after it is not compared here.
  EXPECT_EQ(harness.call(dialog, "message", R"({"message":"x","buttons":"Maybe"})").body.substr(0, 46),
            "\"invalid args `buttons` for command `message`:");
  // Arguments are read before anything is shown, so a refused call leaves no dialog behind.
  EXPECT_TRUE(shown.messages.empty() && shown.choosers.empty()) << "nothing shown for a refused call";
}

}  // namespace
}  // namespace zorva::services
