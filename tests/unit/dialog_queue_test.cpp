// Dialogs one at a time, in order, a bounded number per page, and what waits
// for a document ends with it.

#include "services/dialog_queue.h"

#include <gtest/gtest.h>

namespace zorva::services {
namespace {

TEST(DialogQueue, OneAtATimeBoundedPerPageAndEndingWithTheDocument) {
  ipc::ResourceTable resources;
  DialogQueue queue;
  std::vector<std::string> log;
  std::function<void()> close_shown;
  const auto push = [&](const std::string& page, const std::string& name) {
    return queue.push(
        resources, page,
        [&log, &close_shown, name](std::function<void()> closed) {
          log.push_back("show " + name);
          close_shown = closed;
        },
        [&log, name] { log.push_back("cancel " + name); });
  };
  ASSERT_TRUE(push("main", "first"));
  for (std::size_t i = 1; i < kMaxQueuedDialogsPerPage + 1; ++i)
    ASSERT_TRUE(push("main", "waiting" + std::to_string(i)));
  EXPECT_EQ(push("main", "one too many").error().text, "this page already has " +
                                                           std::to_string(kMaxQueuedDialogsPerPage) +
                                                           " dialogs waiting, the most one page may queue");
  ASSERT_TRUE(push("other", "other page's")) << "the bound is the page's own";

  // The page reloads: what it had waiting goes, answered as cancelled; the one on screen stays.
  resources.release_page("main");
  EXPECT_EQ(log, std::vector<std::string>{"show first"});
  ASSERT_TRUE(push("main", "after reload")) << "the new document starts with room";
  close_shown();
  ASSERT_EQ(log.size(), 2 + kMaxQueuedDialogsPerPage);
  EXPECT_EQ(log[1], "cancel waiting1");
  EXPECT_EQ(log[kMaxQueuedDialogsPerPage], "cancel waiting" + std::to_string(kMaxQueuedDialogsPerPage));
  EXPECT_EQ(log.back(), "show other page's") << "in the order asked";
  close_shown();
  EXPECT_EQ(log.back(), "show after reload");
  close_shown();
  EXPECT_EQ(resources.size(), 0u) << "no ticket outlives its dialog";
}

}  // namespace
}  // namespace zorva::services
