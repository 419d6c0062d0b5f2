// A page's document is a session: what the page holds ends with it, in
// every store, and work that finishes after it keeps nothing.

#include "calls/page_session.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "app/config.h"
#include "calls/json_writer.h"
#include "services/dialog_service.h"
#include "services/event_service.h"
#include "services/image_service.h"
#include "services/menu_service.h"
#include "services/tray_service.h"
#include "shell/router.h"
#include "support/service_harness.h"

namespace zorva {
namespace {

using calls::Answer, calls::PageRef, calls::Reply, calls::Request;

TEST(PageSessions, EachDocumentIsASessionThatEndsOnce) {
  calls::PageSessions sessions;
  const PageRef first = sessions.begin("main");
  const PageRef other = sessions.begin("other");
  EXPECT_EQ(sessions.end("main"), first);  // a reload ends the document before
  const PageRef second = sessions.begin("main");
  EXPECT_FALSE(sessions.is_current(first));
  EXPECT_TRUE(sessions.is_current(second));
  EXPECT_TRUE(sessions.is_current(other));
  EXPECT_EQ(sessions.end("main"), second);  // the window closes
  EXPECT_EQ(sessions.end("main"), std::nullopt) << "nothing is left to end";
  EXPECT_EQ(sessions.current("main").document, 0u);
  EXPECT_FALSE(sessions.is_current(sessions.current("main"))) << "no document is no session";
}

// What a page made through each service (handles, an image, a tray icon, a
// menu bar, a dialog waiting, a listener) is gone once its document is, and
// the next document starts with nothing of it.
TEST(PageSessions, NothingOutlivesItsDocumentInAnyStore) {
  test::ServiceHarness harness;
  const auto changes = std::make_shared<services::MenuChanges>();
  const calls::Service menu = services::menu_service(*harness.app, changes);
  const calls::Service tray = services::tray_service(*harness.app, changes, nullptr);
  const calls::Service dialog = services::dialog_service(*harness.app, nullptr);
  const calls::Service event = services::event_service(*harness.events);
  const calls::Service image = services::image_service(nullptr);
  ASSERT_TRUE(harness.call(menu, "new", R"({"kind":"Menu","options":{"id":"bar"}})").ok);
  ASSERT_TRUE(harness.call(menu, "set_as_window_menu", R"({"rid":1})").ok);
  ASSERT_TRUE(harness.call(tray, "new", R"({"options":{"id":"tray"}})").ok);
  ASSERT_TRUE(harness.call(image, "new", R"({"rgba":[0,0,0,0],"width":1,"height":1})").ok);
  ASSERT_TRUE(harness.call(event, "listen", R"({"event":"news","handler":1})").ok);
  auto& dialogs = harness.app->fake_dialogs();
  dialogs.hold_answers = true;  // the user has not answered yet
  const auto on_screen = harness.send(dialog, "message", R"({"message":"Still there?"})");
  const auto waiting = harness.send(dialog, "message", R"({"message":"And now?"})");
  ASSERT_EQ(harness.resources.size(), 3u);
  ASSERT_TRUE(harness.app->fake_menus().menu_bars.contains("main"));

  harness.reload();
  EXPECT_EQ(harness.resources.size(), 0u) << "handles, the image and the tray icon's";
  EXPECT_FALSE(harness.app->fake_tray().icons.contains("tray"));
  EXPECT_FALSE(harness.app->fake_menus().menu_bars.contains("main")) << "the menu bar went with its page";
  EXPECT_EQ(dialogs.closed, 1u) << "the dialog on screen closed";
  EXPECT_EQ(dialogs.messages.size(), 1u) << "the one waiting was never shown";
  EXPECT_TRUE(*on_screen && *waiting) << "both answered (as cancelled)";
  (void)harness.events->emit("news", "1");
  EXPECT_TRUE(harness.events->drain().empty()) << "no listener of the old document hears it";
  EXPECT_EQ(harness.call(menu, "text", R"({"rid":1})"), test::failed("resource id 1 is not open in this page"));
}

// The backends run one core: a committed document learns its session, and
// events reach it in batches that name that session, through the main loop.
TEST(PageSessions, TheCoreTellsEachDocumentItsSessionAndDeliversItsOwnEvents) {
  test::ServiceHarness harness;
  const calls::Service event = services::event_service(*harness.events);
  ASSERT_TRUE(harness.call(event, "listen", R"({"event":"news","handler":1})").ok);
  ASSERT_TRUE(harness.call(event, "emit", R"({"event":"news","payload":7})").ok);
  auto& evaluated = harness.app->window("main").evaluated;
  EXPECT_EQ(evaluated.size(), 1u) << "the event waits for the main loop";
  harness.app->run_main_loop();
  const std::string hook(shell::core::kPageHook);
  EXPECT_EQ(evaluated, (std::vector<std::string>{hook + "?.adopt(1);",
                                                 hook + ".deliver(1," + json::quoted(R"([["news",7]])") + ");"}));
  harness.reload();
  ASSERT_TRUE(harness.call(event, "emit", R"({"event":"news","payload":8})").ok);
  harness.app->run_main_loop();
  EXPECT_EQ(evaluated.back(), hook + "?.adopt(2);") << "the next document never listened";
}

// A file command still running when its document ends keeps nothing, and
// one still waiting for the page's worker does not run at all.
TEST(PageSessions, AWorkersAnswerAfterItsDocumentEndedKeepsNothing) {
  const shell::Context context = build_context(compiled_config_source()).value();
  shell::fake::FakeApp app(context);  // whose core ends what a document held
  calls::PageSessions& sessions = app.page_sessions();
  calls::ResourceTable& resources = app.core().resources();
  (void)app.core().document_committed("main");
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> ran = 0;
  const auto keep = [&](Request& request) -> Reply {
    ++ran;
    released.wait();
    auto id = request.context.resources->add(request.context.page, std::make_unique<calls::Resource>());
    if (!id) return std::unexpected(id.error());
    return std::to_string(*id);
  };
  shell::Router router(context.access,
                       {{"open", Answer::Form::json, keep, calls::Command::Runs::file_worker},
                        {"open_too", Answer::Form::json, keep, calls::Command::Runs::file_worker}},
                       {}, calls::AppHandle(nullptr), &resources, &sessions);
  std::mutex mutex;
  std::vector<std::string> answers;
  std::condition_variable answered;
  for (const char* name : {"open", "open_too"}) {
    calls::Call call;
    call.name = name;
    call.origin = context.start_url.origin();
    call.page = sessions.current("main");  // as the transport stamps it on arrival
    call.payload = {calls::Payload::Kind::json, "{}"};
    call.payload.data.reserve(call.payload.data.size() + 64);  // the reader's padding
    call.responder = calls::Responder([&](Answer a) {
      std::lock_guard lock(mutex);
      answers.push_back(a.json());
      answered.notify_all();
    });
    router.route(std::move(call));
  }
  for (int i = 0; i < 10000 && ran == 0; ++i)  // the first is running, the second waits behind it
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(ran, 1) << (answers.empty() ? "" : answers[0]);
  (void)app.core().document_committed("main");  // the page reloads
  release.set_value();
  std::unique_lock lock(mutex);
  ASSERT_TRUE(answered.wait_for(lock, std::chrono::seconds(10), [&] { return answers.size() == 2; }));
  EXPECT_EQ(answers, (std::vector<std::string>(2, json::quoted(calls::kPageEnded))));
  EXPECT_EQ(ran, 1) << "the call that waited never ran";
  EXPECT_EQ(resources.size(), 0u);
}

}  // namespace
}  // namespace zorva
