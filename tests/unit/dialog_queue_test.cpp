// Dialogs one at a time, in order, a bounded number per page, and what waits
// for a document ends with it.

#include "shell/core/dialog_queue.h"

#include <gtest/gtest.h>

#include "shell/fake/fake_app.h"

namespace zorva::shell {
namespace {

TEST(DialogQueue, OneAtATimeBoundedPerPageAndEndingWithTheDocument) {
  fake::FakeApp app(Context{});  // its core ends a page's dialogs with its session
  const calls::PageSessions& sessions = app.page_sessions();
  core::DialogQueue& queue = app.dialog_queue();
  (void)app.core().document_committed("main");
  (void)app.core().document_committed("other");
  std::vector<std::string> log;
  std::function<void()> answer_shown;  // the user answers the dialog on screen
  const auto push = [&](const std::string& page, const std::string& name) {
    return queue.push(
        sessions.current(page),
        [&log, &answer_shown, name](std::function<void()> closed) -> CloseDialog {
          log.push_back("show " + name);
          answer_shown = closed;
          return [&log, name, closed] {  // closing it answers it as cancelled
            log.push_back("close " + name);
            closed();
          };
        },
        [&log, name] { log.push_back("cancel " + name); });
  };
  ASSERT_TRUE(push("main", "first"));
  for (std::size_t i = 1; i < core::kMaxQueuedDialogsPerPage + 1; ++i)
    ASSERT_TRUE(push("main", "waiting" + std::to_string(i)));
  EXPECT_EQ(push("main", "one too many").error().text, "this page already has " +
                                                           std::to_string(core::kMaxQueuedDialogsPerPage) +
                                                           " dialogs waiting, the most one page may queue");
  ASSERT_TRUE(push("other", "other page's")) << "the bound is the page's own";

  // The page reloads: the dialog on screen closes, what waited goes unseen,
  // all answered as cancelled, and the next page's dialog shows at once.
  const calls::PageRef ended = sessions.current("main");
  (void)app.core().document_committed("main");
  ASSERT_EQ(log.size(), 3 + core::kMaxQueuedDialogsPerPage);
  EXPECT_EQ(log[0], "show first");
  EXPECT_EQ(log[1], "close first");
  EXPECT_EQ(log[2], "cancel waiting1");
  EXPECT_EQ(log[1 + core::kMaxQueuedDialogsPerPage], "cancel waiting" + std::to_string(core::kMaxQueuedDialogsPerPage));
  EXPECT_EQ(log.back(), "show other page's") << "in the order asked";
  EXPECT_EQ(queue
                .push(
                    ended, [](std::function<void()>) -> CloseDialog { return [] {}; }, [] {})
                .error()
                .text,
            calls::kPageEnded);
  ASSERT_TRUE(push("main", "after reload")) << "the new document starts with room";
  answer_shown();
  EXPECT_EQ(log.back(), "show after reload");

  // An answer is no end of the document: the page's next dialog still shows.
  ASSERT_TRUE(push("main", "next"));
  answer_shown();
  EXPECT_EQ(log.back(), "show next");
  answer_shown();
  app.core().document_ended("main");
  EXPECT_EQ(log.back(), "show next") << "nothing left to close";
}

// A page's dialog on screen and the app's own dialogs behind it, each only
// logging what happens to it; the one on screen is answered through
// answer_shown, and closing one answers it as cancelled.
struct OwnDialogs : ::testing::Test {
  OwnDialogs() {
    (void)app.core().document_committed("main");
    EXPECT_TRUE(
        queue.push(app.page_sessions().current("main"), show("confirm"), [this] { log.push_back("cancel confirm"); }));
  }
  core::DialogQueue::Show show(const std::string& name) {
    return [this, name](std::function<void()> closed) -> CloseDialog {
      log.push_back("show " + name);
      answer_shown = closed;
      return [this, name, closed] {
        log.push_back("close " + name);
        closed();
      };
    };
  }
  fake::FakeApp app{Context{}};  // its core ends a page's dialogs with its session
  core::DialogQueue& queue = app.dialog_queue();
  std::vector<std::string> log;
  std::function<void()> answer_shown;
};

// The app's own dialogs (leaving the page, a page that keeps stopping, a
// failed download) wait their turn behind a page's dialog, and no document's
// end closes or cancels them.
TEST_F(OwnDialogs, TheAppsOwnDialogsWaitTheirTurnAndOutliveEveryDocument) {
  queue.push_own(show("download failed"));
  queue.push_own(show("leave"));
  EXPECT_EQ(log, (std::vector<std::string>{"show confirm"})) << "one at a time";
  answer_shown();
  (void)app.core().document_committed("main");  // the document ends while the app's message is up
  (void)app.core().document_committed("main");
  EXPECT_EQ(log, (std::vector<std::string>{"show confirm", "show download failed"}));
  answer_shown();
  EXPECT_EQ(log.back(), "show leave");
}

// One of the app's own questions that has become moot (a hung page answers
// again) is taken back: never shown while it waits, closed once on screen,
// and the queue goes on; taking back one already answered does nothing.
TEST_F(OwnDialogs, TheAppsOwnDialogTakenBackIsNeverShownOrClosesAndTheNextShows) {
  const CloseDialog hung = queue.push_own(show("hung"));
  const CloseDialog leave = queue.push_own(show("leave"));
  hung();
  EXPECT_EQ(log, (std::vector<std::string>{"show confirm"})) << "the page's dialog is not the one taken back";
  answer_shown();
  EXPECT_EQ(log.back(), "show leave") << "the one taken back was passed over";

  leave();
  EXPECT_EQ(log.back(), "close leave");
  leave();
  hung();
  EXPECT_EQ(log.back(), "close leave") << "taken back once";
  const CloseDialog after = queue.push_own(show("after"));
  EXPECT_EQ(log.back(), "show after") << "nothing is on screen any more";
  answer_shown();
  after();
  EXPECT_EQ(log, (std::vector<std::string>{"show confirm", "show leave", "close leave", "show after"}));
  ASSERT_TRUE(queue.push(app.page_sessions().current("main"), show("next"), [] {}));
  EXPECT_EQ(log.back(), "show next") << "the queue goes on";
}

// Quitting ends every dialog, the app's own and other pages' too: the one on
// screen closes, and what waits is answered as cancelled, never shown.
TEST_F(OwnDialogs, QuittingEndsEveryDialogAndShowsNoneOfThoseWaiting) {
  (void)app.core().document_committed("other");
  queue.push_own(show("leave"));
  ASSERT_TRUE(
      queue.push(app.page_sessions().current("other"), show("alert"), [this] { log.push_back("cancel alert"); }));
  queue.end_all();
  EXPECT_EQ(log, (std::vector<std::string>{"show confirm", "close confirm", "cancel alert"}));
  queue.end_all();
  EXPECT_EQ(log.size(), 3u) << "ended once";
}

}  // namespace
}  // namespace zorva::shell
