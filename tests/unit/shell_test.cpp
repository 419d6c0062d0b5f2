// The platform-free shell: answers, routing, the command model and events.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <thread>

#include "app/config.h"
#include "common/try.h"
#include "calls/json_writer.h"
#include "services/event_service.h"
#include "shell/core/event_hub.h"
#include "shell/download_record.h"
#include "shell/router.h"
#include "shell/user_gestures.h"

namespace zorva::shell {
namespace {

using calls::Answer, calls::Reply, calls::Request;

TEST(Responder, AnswersOnceAndNeverLeavesACallPending) {
  std::vector<Answer> sent;
  {
    calls::Responder responder([&](Answer a) { sent.push_back(std::move(a)); });
    responder.succeed("1");
    responder.succeed("2");
  }
  {
    calls::Responder dropped([&](Answer a) { sent.push_back(std::move(a)); });
  }
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].body, "1");
  EXPECT_FALSE(sent[1].ok);
}

TEST(Call, HeadersAreFoundWhateverTheirCase) {
  calls::Call call;
  call.headers = {{"Content-Type", "text/plain"}, {"path", "%2Ftmp%2Fa"}, {"Path", "second"}};
  EXPECT_EQ(call.header("content-type"), "text/plain");
  EXPECT_EQ(call.header("PATH"), "%2Ftmp%2Fa") << "the first of two";
  EXPECT_FALSE(call.header("options"));
}

struct Routed {
  std::vector<Answer> answers;
  calls::Call call(std::string name, std::string origin, std::string payload = "{}") {
    calls::Call c;
    c.name = std::move(name);
    c.origin = std::move(origin);
    c.page = {"main", 0};
    c.payload.data = std::move(payload);
    c.payload.data.reserve(c.payload.data.size() + 64);
    c.responder = calls::Responder([this](Answer a) { answers.push_back(std::move(a)); });
    return c;
  }
  std::vector<std::string> bodies() const {
    std::vector<std::string> out;
    for (const auto& a : answers) out.push_back((a.ok ? "ok " : "failed ") + a.json());
    return out;
  }
};

struct RouterTest : ::testing::Test {
  const Context context = build_context(compiled_config_source()).value();
  const std::string local = context.start_url.origin();
  std::shared_ptr<core::EventHub> hub = std::make_shared<core::EventHub>();

  Router router(std::vector<calls::Command> own) {
    std::vector<calls::Service> services;
    services.push_back(services::event_service(*hub));
    return Router(context.access, std::move(own), std::move(services), calls::AppHandle(hub));
  }
};

TEST_F(RouterTest, OwnCommandsOnlyFromTheApplicationsOrigin) {
  int runs = 0;
  Router r = router({{"read_dir", Answer::Form::json, [&](Request&) -> Reply {
                        ++runs;
                        return std::string("[]");
                      }}});
  Routed out;
  r.route(out.call("read_dir", local));
  r.route(out.call("read_dir", "https://elsewhere.example"));
  r.route(out.call("Read_dir", local));
  r.route(out.call("plugin:window|set_fullscreen", local));
  r.route(out.call("plugin:fs|read_dir", local));  // granted, but no such service here
  r.route(out.call("plugin:event|listen", local, R"({"event":"fs-change","handler":7})"));
  r.route(out.call("plugin:event|listen", "null", R"({"event":"fs-change","handler":7})"));
  r.route(out.call("read\xff\xc3", local));  // not UTF-8: the answer still is
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(out.bodies(), (std::vector<std::string>{
                              "ok []", "failed " + json::quoted("Command read_dir not allowed by ACL"),
                              "failed " + json::quoted("Command Read_dir not found"),
                              "failed " + json::quoted("Command plugin:window|set_fullscreen not allowed by ACL"),
                              "failed " + json::quoted("Command plugin:fs|read_dir not found"), "ok 7",
                              "failed " + json::quoted("Command plugin:event|listen not allowed by ACL"),
                              "failed " + json::quoted("Command read\uFFFD\uFFFD not found")}));
}

TEST_F(RouterTest, EveryCallIsAnsweredWhateverTheCommandDoes) {
  std::optional<calls::Deferred> held;
  Router r = router({
      {"throws", Answer::Form::json, [](Request&) -> Reply { throw std::runtime_error("it broke"); }},
      {"exhausts", Answer::Form::json, [](Request&) -> Reply { throw std::bad_alloc(); }},
      {"fails", Answer::Form::json, [](Request&) -> Reply { return fail("File not found"); }},
      {"bytes", Answer::Form::byte_list, [](Request&) -> Reply { return std::string("Hi"); }},
      {"raw", Answer::Form::raw_bytes, [](Request&) -> Reply { return std::string("Hi"); }},
      {"later", Answer::Form::byte_list,
       [&](Request& request) -> Reply {
         held.emplace(request.answer_later());
         return Reply::later();
       }},
      {"drops", Answer::Form::json,
       [](Request& request) -> Reply {
         auto dropped = request.answer_later();
         return Reply::later();
       }},
      {"reads", Answer::Form::json,
       [](Request& request) -> Reply {
         ZORVA_TRY(const std::string path, request.args.text("path"));
         return calls::json_string(path);
       }},
  });
  Routed out;
  for (const char* name : {"throws", "exhausts", "fails", "bytes", "raw", "later", "drops", "reads"})
    r.route(out.call(name, local));
  ASSERT_TRUE(held);
  EXPECT_EQ(out.answers.size(), 7u) << "only the deferred call waits";
  held->finish(std::string("ab"));
  EXPECT_EQ(out.bodies(),
            (std::vector<std::string>{"failed \"it broke\"", "failed \"out of memory\"", "failed \"File not found\"",
                                      "ok [72,105]", "ok [72,105]", "failed \"the call was dropped without an answer\"",
                                      "failed " + json::quoted("invalid args `path` for command `reads`: command reads "
                                                               "missing required key path"),
                                      "ok [97,98]"}));
  EXPECT_EQ(out.answers[4].form, Answer::Form::raw_bytes);
}

TEST_F(RouterTest, EventServiceArguments) {
  Router r = router({});
  Routed out;
  r.route(out.call("plugin:event|emit", local, R"({"event":"bad name!"})"));
  r.route(out.call("plugin:event|emit", local, R"({"event":"ping","payload":{"a" : [1, "x\u2028"]}})"));
  r.route(out.call("plugin:event|listen", local, R"({"event":"ping","handler":"7"})"));
  r.route(out.call("plugin:event|emit_to", local, R"({"event":"ping"})"));
  r.route(out.call("plugin:event|unlisten", local, R"({"event":"ping","eventId":3})"));
  EXPECT_EQ(
      out.bodies(),
      (std::vector<std::string>{
          "failed " + json::quoted("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."),
          "ok null",
          "failed " + json::quoted("invalid args `handler` for command `listen`: invalid type: string \"7\", "
                                   "expected i64"),
          "failed " + json::quoted("invalid args `target` for command `emit_to`: command emit_to missing "
                                   "required key target"),
          "ok null"}));
  (void)hub->drain();  // nobody listened for those
  hub->listen({"main", 0}, "ping");
  ASSERT_TRUE(hub->emit("ping", "1"));
  // The page's payload was written out anew: compact, its escapes resolved.
  r.route(out.call("plugin:event|emit", local, R"({"event":"ping","payload":{"a" : [1, "x\u2028"]}})"));
  const auto scripts = hub->drain();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].second, std::string(core::kPageHook) + ".deliver(0," +
                                   json::quoted("[[\"ping\",1],[\"ping\",{\"a\":[1,\"x\u2028\"]}]]") + ");");
}

TEST(EventHub, DeliversToListenersInOrderOneScriptPerPage) {
  int wakes = 0;
  core::EventHub hub;
  hub.set_wake([&] { ++wakes; });
  hub.listen({"main", 0}, "fs-change");
  hub.listen({"other", 0}, "ping");
  ASSERT_TRUE(hub.emit("fs-change", R"({"n":1})"));
  ASSERT_TRUE(hub.emit("ping", "null"));
  ASSERT_TRUE(hub.emit("fs-change", R"({"n":2})"));
  ASSERT_TRUE(hub.emit_to("other", "fs-change", "3"));
  EXPECT_FALSE(hub.emit("bad name!", "null"));
  EXPECT_EQ(wakes, 1) << "one wake-up per batch";
  const auto scripts = hub.drain();
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0].first, (calls::PageRef{"main", 0}));
  // One JSON text per page, parsed there: never an object literal in the script.
  EXPECT_EQ(scripts[0].second, std::string(core::kPageHook) + ".deliver(0," +
                                   json::quoted(R"([["fs-change",{"n":1}],["fs-change",{"n":2}]])") + ");");
  EXPECT_EQ(scripts[1].second, std::string(core::kPageHook) + R"(.deliver(0,"[[\"ping\",null]]");)");
  // The window's next document hears what is sent to the window from then
  // on; the ended one's listeners hear nothing.
  hub.end_session({"main", 0});
  ASSERT_TRUE(hub.emit("fs-change", "4"));
  EXPECT_TRUE(hub.drain().empty());
  hub.listen({"main", 1}, "fs-change");
  ASSERT_TRUE(hub.emit_to("main", "fs-change", "5"));
  const auto next = hub.drain();
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].first, (calls::PageRef{"main", 1}));
  // Each batch names its document, which runs only batches of its own.
  EXPECT_EQ(next[0].second, std::string(core::kPageHook) + ".deliver(1," + json::quoted(R"([["fs-change",5]])") + ");");
  EXPECT_EQ(core::adopt_document_script({"main", 1}), std::string(core::kPageHook) + "?.adopt(1);");
}

TEST(EventHub, APageHasOneDeliveryInFlightAndWhatComesMeanwhileGoesNext) {
  int wakes = 0;
  core::EventHub hub;
  hub.set_wake([&] { ++wakes; });
  hub.listen({"main", 0}, "ping");
  ASSERT_TRUE(hub.emit("ping", "1"));
  ASSERT_EQ(hub.drain().size(), 1u);
  ASSERT_TRUE(hub.emit("ping", "2"));
  ASSERT_TRUE(hub.emit("ping", "3"));
  EXPECT_TRUE(hub.drain().empty()) << "the page has not run the first script yet";
  const int before = wakes;
  hub.delivered({"main", 0});
  EXPECT_EQ(wakes, before + 1) << "what waited is delivered on the next wake-up";
  const auto next = hub.drain();
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].second,
            std::string(core::kPageHook) + ".deliver(0," + json::quoted(R"([["ping",2],["ping",3]])") + ");");
  hub.delivered({"main", 0});
  EXPECT_TRUE(hub.drain().empty());
}

// A page that stops running its scripts: the queue stays bounded, the events
// with an overflow record are replaced by it once, other events are all kept.
TEST(EventHub, APageThatFallsBehindGetsAnOverflowRecordAndTheQueueStaysBounded) {
  core::EventHub hub;
  hub.set_wake([] {});
  hub.set_overflow_record("fs-change", R"({"kind":"Other","paths":[]})");
  hub.listen({"main", 0}, "fs-change");
  hub.listen({"main", 0}, "ping");
  ASSERT_TRUE(hub.emit("fs-change", "0"));
  ASSERT_EQ(hub.drain().size(), 1u);  // in flight, never answered
  const std::string payload = "{\"kind\":\"Create(File)\",\"paths\":[\"/w/" + std::string(200, 'f') + "\"]}";
  const std::size_t burst = 3 * core::EventHub::kMaxQueuedBytes / payload.size();
  for (std::size_t i = 0; i < burst; ++i) {
    ASSERT_TRUE(hub.emit("fs-change", payload));
    if (i % 1000 == 0) {
      EXPECT_TRUE(hub.drain().empty());
    }
  }
  ASSERT_TRUE(hub.emit("ping", "\"kept\""));
  EXPECT_TRUE(hub.drain().empty());
  hub.delivered({"main", 0});
  // What waited goes in deliveries of at most kMaxDeliveryBytes each, one after the other.
  std::string script;
  std::size_t deliveries = 0;
  for (auto next = hub.drain(); !next.empty(); next = hub.drain()) {
    ASSERT_EQ(next.size(), 1u);
    EXPECT_LT(next[0].second.size(), core::EventHub::kMaxDeliveryBytes * 2 + 4096) << "one delivery is bounded";
    script += next[0].second;
    ++deliveries;
    hub.delivered({"main", 0});
  }
  EXPECT_GT(deliveries, 1u);
  EXPECT_LT(script.size(), core::EventHub::kMaxQueuedBytes * 2 + 4096 * deliveries) << "bounded, not the whole burst";
  const std::string record = json::quoted(R"(["fs-change",{"kind":"Other","paths":[]}])");
  const std::string quoted_record = record.substr(1, record.size() - 2);
  EXPECT_EQ(script.find(quoted_record), script.rfind(quoted_record)) << "one overflow record";
  EXPECT_NE(script.find(quoted_record), std::string::npos);
  EXPECT_NE(script.find("kept"), std::string::npos) << "events without a record are never dropped";
  EXPECT_LT(script.find(quoted_record), script.find("kept")) << "in emission order";
}

// Events without an overflow record are never dropped: while a page does not
// take them, emitting more fails past the bound, and works again once it has.
TEST(EventHub, EmittingToAPageThatDoesNotTakeEventsFailsPastTheBound) {
  core::EventHub hub;
  hub.set_wake([] {});
  hub.listen({"main", 0}, "big");
  const std::string payload = json::quoted(std::string(1 << 20, 'x'));
  ASSERT_TRUE(hub.emit("big", payload));
  ASSERT_EQ(hub.drain().size(), 1u);  // in flight: the page is busy
  std::size_t sent = 1;
  Result<void> emitted;
  while ((emitted = hub.emit_to("main", "big", payload)) && sent < 100) {
    ++sent;
    if (sent % 4 == 0) {
      EXPECT_TRUE(hub.drain().empty());
    }
  }
  EXPECT_EQ(sent, core::EventHub::kMaxQueuedBytes / payload.size()) << "as many as the bound holds, no more";
  ASSERT_FALSE(emitted);
  EXPECT_EQ(emitted.error().text,
            "the page is not taking events: 16 MiB of them already wait for it, the most that may; "
            "`big` was not sent");
  // Weighed before it is made, a payload meets the same refusal.
  EXPECT_EQ(hub.has_room("big", payload.size()).error().text, emitted.error().text);
  EXPECT_TRUE(hub.has_room("big", 4)) << "a small one still fits";
  // The page runs the first delivery: what was kept goes next, a delivery of
  // at most kMaxDeliveryBytes (one event at least) at a time, and there is room again.
  hub.delivered({"main", 0});
  const auto next = hub.drain();
  ASSERT_EQ(next.size(), 1u);
  EXPECT_GT(next[0].second.size(), payload.size());
  EXPECT_LT(next[0].second.size(), 2 * payload.size() + 4096) << "one event of 1 MiB a delivery";
  EXPECT_TRUE(hub.emit("big", payload)) << "room for what the page has run";
  EXPECT_FALSE(hub.emit("big", payload)) << "the rest still waits: the page has not run that delivery";
  hub.delivered({"main", 0});
  EXPECT_TRUE(hub.emit("big", payload));
  // A reload lets go of what the old document had waiting.
  EXPECT_EQ(hub.drain().size(), 1u);
  for (int i = 0; i < 20 && hub.emit_to("main", "big", payload); ++i) (void)hub.drain();
  hub.end_session({"main", 0});
  (void)hub.drain();
  EXPECT_TRUE(hub.emit("big", payload));
}

TEST(EventHub, EventsBeforeTheWakeIsSetAreNotStranded) {
  core::EventHub hub;
  ASSERT_TRUE(hub.emit("ping", "1"));
  int wakes = 0;
  hub.set_wake([&] { ++wakes; });
  EXPECT_EQ(wakes, 1);
}

// A drag out of the window starts only from a press still held, once: a
// press that came up, or one a drag took, leaves nothing to start from.
TEST(UserGestures, APressHeldStartsOneDrag) {
  // 'p' a button goes down, 'r' it comes up, 't' a drag asks (answered 1 or 0).
  const std::pair<const char*, const char*> cases[] = {
      {"t", "0"}, {"pt", "1"}, {"ptt", "10"}, {"prt", "0"}, {"ptrpt", "11"}, {"pprt", "0"}, {"rrpt", "1"},
  };
  for (const auto& [steps, answers] : cases) {
    UserGestures gestures;
    std::string taken;
    for (const char step : std::string_view(steps)) {
      if (step == 'p') gestures.pointer_pressed();
      if (step == 'r') gestures.pointer_released();
      if (step == 't') taken += gestures.take_held_press() ? '1' : '0';
    }
    EXPECT_EQ(taken, answers) << steps;
  }
}

}  // namespace
}  // namespace zorva::shell

namespace zorva::calls {
namespace {

// Counts living objects through a counter owned by the test. This tells whether the table really
// destroyed a resource or merely stopped finding its id.
struct Counted final : Resource {
  explicit Counted(int& alive) : alive(alive) { ++alive; }
  ~Counted() override { --alive; }
  int& alive;
};

TEST(ResourceTable, APageClosesOnlyItsOwnAndLosesAllWhenItGoes) {
  const auto sessions = std::make_shared<PageSessions>();
  ResourceTable table(sessions);
  int alive = 0;
  const PageRef main = sessions->begin("main"), other = sessions->begin("other");
  const ResourceId a = *table.add(main, std::make_unique<Counted>(alive));
  ASSERT_TRUE(table.add(main, std::make_unique<Counted>(alive)));
  const ResourceId theirs = *table.add(other, std::make_unique<Counted>(alive));
  EXPECT_EQ(table.close(main, theirs).error().text,
            "resource id " + std::to_string(theirs) + " is not open in this page");
  EXPECT_TRUE(table.close(main, a));
  EXPECT_FALSE(table.close(main, a)) << "closed already";
  EXPECT_EQ(alive, 2);
  table.end_session(*sessions->end("main"));  // a reload
  EXPECT_EQ(alive, 1) << "the other page keeps its own";
  const PageRef next = sessions->begin("main");
  const ResourceId later = *table.add(next, std::make_unique<Counted>(alive));
  EXPECT_FALSE(table.get(main, later)) << "the window's next document holds its own";
  // Work that finishes after its document ended keeps nothing.
  const auto late = table.add(main, std::make_unique<Counted>(alive));
  EXPECT_EQ(late.error().text, kPageEnded);
  EXPECT_EQ(alive, 2);
  EXPECT_EQ(table.add({"never", 0}, std::make_unique<Counted>(alive)).error().text, kPageEnded) << "no document";
  table.end_session(*sessions->end("main"));
  EXPECT_EQ(alive, 1);
  EXPECT_EQ(table.size(), 1u);
}

// Work on another thread that keeps a resource just as its document ends:
// the resource is refused, or kept and then released by the end; none
// outlives the session.
TEST(ResourceTable, AResourceKeptAsItsSessionEndsIsNeverLeftBehind) {
  for (int round = 0; round < 200; ++round) {
    const auto sessions = std::make_shared<PageSessions>();
    ResourceTable table(sessions);
    std::atomic<int> alive = 0;
    struct Live final : Resource {
      explicit Live(std::atomic<int>& alive) : alive(alive) { ++alive; }
      ~Live() override { --alive; }
      std::atomic<int>& alive;
    };
    const PageRef page = sessions->begin("main");
    std::atomic<bool> started = false;
    std::thread worker([&] {
      started = true;
      while (table.add(page, std::make_unique<Live>(alive))) {
      }
    });
    while (!started) std::this_thread::yield();
    table.end_session(*sessions->end("main"));  // as the core ends a document
    worker.join();
    ASSERT_EQ(table.size(), 0u) << "round " << round;
    ASSERT_EQ(alive, 0) << "round " << round;
  }
}

}  // namespace
}  // namespace zorva::calls

namespace zorva::shell {
namespace {

// A suggested download name a file could never have (300 bytes) starts the
// save dialog with one it can: the extension kept, no character cut in two.
TEST(DownloadNames, ASuggestedNameFitsAFileName) {
  const std::string e_acute = "\xc3\xa9";
  struct Case {
    std::string suggested, expected;
  };
  const Case cases[] = {
      {"report.pdf", "report.pdf"},
      {std::string(255, 'a'), std::string(255, 'a')},
      {std::string(296, 'a') + ".tar", std::string(251, 'a') + ".tar"},
      {std::string(300, 'a'), std::string(255, 'a')},
      {"a" + std::string(300, '.'), "a" + std::string(254, '.')},  // no extension of 32 bytes or fewer
      {std::string(250, 'a') + e_acute + std::string(50, 'b') + ".sh", std::string(250, 'a') + e_acute + ".sh"},
      {std::string(251, 'a') + e_acute + std::string(50, 'b') + ".sh", std::string(251, 'a') + ".sh"},
  };
  for (const Case& each : cases) {
    const std::string got = name_that_fits(each.suggested);
    EXPECT_EQ(got, each.expected) << each.suggested.size();
    EXPECT_LE(got.size(), 255u);
  }
}

// A download counts as the user's only by its own navigation: a slow server
// does not spend the click, another address (a frame's script riding the
// click) never counts, and one click starts at most one download.
TEST(UserGestures, ADownloadCountsOnlyByTheNavigationTheUserStarted) {
  using namespace std::chrono_literals;
  const UserGestures::Clock::time_point start{};
  UserGestures gestures;
  gestures.navigated("http://a/report.pdf", start);
  gestures.navigated("http://a/#section2", start);
  EXPECT_FALSE(gestures.take("http://b/foreign-19.sh", start + 100ms)) << "another frame's download";
  EXPECT_TRUE(gestures.take("http://a/report.pdf", start + 90s)) << "a server that took its time";
  EXPECT_FALSE(gestures.take("http://a/report.pdf", start + 91s)) << "one click, one download";
  EXPECT_FALSE(gestures.take("http://a/#section2", start + 3min)) << "long gone";

  for (int i = 0; i < 20; ++i) gestures.navigated("http://a/" + std::to_string(i), start);
  EXPECT_FALSE(gestures.take("http://a/0", start)) << "only the latest are kept";
  EXPECT_TRUE(gestures.take("http://a/19", start));
}

}  // namespace
}  // namespace zorva::shell
