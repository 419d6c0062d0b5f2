#include <gtest/gtest.h>

#include "app/config.h"
#include "common/json_writer.h"
#include "shell/event_hub.h"
#include "shell/event_service.h"
#include "shell/grant.h"
#include "shell/router.h"

namespace zorva::shell {
namespace {

TEST(Grant, AccessDecisions) {
  const Context context = build_context(compiled_config_source()).value();
  struct Case {
    std::string key, window;
    bool local, allowed;
  };
  const Case cases[] = {
      {"plugin:fs|write_file", "main", true, true},
      {"plugin:fs|write_text_file", "main", true, false},
      {"plugin:window|title", "main", true, true},
      {"plugin:window|set_title", "main", true, false},
      {"plugin:dialog|message", "main", false, false},  // another origin
      {"plugin:event|listen", "other", true, false},    // another window
      {"plugin:event|listen", "main", true, true},
      {"plugin:Event|listen", "main", true, false},     // keys compare exactly
  };
  for (const Case& c : cases) {
    const auto result = check_access(context.grant, c.key, {c.window, c.window, c.local});
    EXPECT_EQ(bool(result), c.allowed) << c.key;
    if (!result) {
      EXPECT_EQ(result.error().text, "Command " + c.key + " not allowed by ACL");
    }
  }
}

TEST(Grant, LabelPatterns) {
  EXPECT_TRUE(label_matches("main", "main"));
  EXPECT_FALSE(label_matches("main", "main2"));
  EXPECT_TRUE(label_matches("*", "anything"));
  EXPECT_TRUE(label_matches("ma?n", "main"));
  EXPECT_TRUE(label_matches("a*c*e", "abcde"));
  EXPECT_FALSE(label_matches("a*c", "abcd"));
}

TEST(Responder, AnswersOnceAndNeverLeavesACallPending) {
  std::vector<Answer> sent;
  {
    Responder responder([&](Answer a) { sent.push_back(std::move(a)); });
    responder.succeed("1");
    responder.succeed("2");
  }
  { Responder dropped([&](Answer a) { sent.push_back(std::move(a)); }); }
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].body, "1");
  EXPECT_FALSE(sent[1].ok);
}

struct Routed {
  std::vector<Answer> answers;
  Call call(std::string name, std::string origin, std::string payload = "{}") {
    Call c;
    c.name = std::move(name);
    c.origin = std::move(origin);
    c.webview_label = "main";
    c.payload.data = std::move(payload);
    c.responder = Responder([this](Answer a) { answers.push_back(std::move(a)); });
    return c;
  }
};

TEST(Router, OwnCommandsOnlyFromTheApplicationsOrigin) {
  const Context context = build_context(compiled_config_source()).value();
  auto hub = std::make_shared<EventHub>([] {});
  int dispatched = 0;
  std::vector<std::unique_ptr<Service>> services;
  services.push_back(std::make_unique<EventService>(*hub));
  Router router(context, std::move(services), [&](Call& c, const AppHandle&) {
    if (c.name != "read_dir") return false;
    ++dispatched;
    c.responder.succeed("[]");
    return true;
  }, AppHandle(hub));
  const std::string local = context.start_url.origin();
  Routed r;
  router.route(r.call("read_dir", local));
  router.route(r.call("read_dir", "https://elsewhere.example"));
  router.route(r.call("Read_dir", local));
  router.route(r.call("plugin:window|set_title", local));
  router.route(r.call("plugin:fs|read_dir", local));  // granted, but no such service here
  router.route(r.call("plugin:event|listen", local, R"({"event":"fs-change","handler":7})"));
  router.route(r.call("plugin:event|listen", "null", R"({"event":"fs-change","handler":7})"));
  EXPECT_EQ(dispatched, 1);
  std::vector<std::string> bodies;
  for (const auto& a : r.answers) bodies.push_back(a.body);
  EXPECT_EQ(bodies, (std::vector<std::string>{
                        "[]", json::quoted("Command read_dir not allowed by ACL"),
                        json::quoted("Command Read_dir not found"),
                        json::quoted("Command plugin:window|set_title not allowed by ACL"),
                        json::quoted("Command plugin:fs|read_dir not found"), "7",
                        json::quoted("Command plugin:event|listen not allowed by ACL")}));
}

TEST(EventHub, DeliversToListenersInOrderOneScriptPerPage) {
  int wakes = 0;
  EventHub hub([&] { ++wakes; });
  hub.listen("main", "fs-change");
  hub.listen("other", "ping");
  ASSERT_TRUE(hub.emit("fs-change", R"({"n":1})"));
  ASSERT_TRUE(hub.emit("ping", "null"));
  ASSERT_TRUE(hub.emit("fs-change", R"({"n":2})"));
  ASSERT_TRUE(hub.emit_to("other", "fs-change", "3"));
  EXPECT_FALSE(hub.emit("bad name!", "null"));
  EXPECT_EQ(wakes, 1) << "one wake-up per batch";
  const auto scripts = hub.drain();
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0].first, "main");
  EXPECT_EQ(scripts[0].second, std::string(kPageHook) + R"(.deliver([["fs-change",{"n":1}],["fs-change",{"n":2}]]);)");
  EXPECT_EQ(scripts[1].second, std::string(kPageHook) + R"(.deliver([["ping",null]]);)");
  hub.forget_webview("main");
  ASSERT_TRUE(hub.emit("fs-change", "4"));
  EXPECT_TRUE(hub.drain().empty());
}

}  // namespace
}  // namespace zorva::shell
