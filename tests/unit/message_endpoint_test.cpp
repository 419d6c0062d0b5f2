// The script-message endpoint as a backend drives it: one message in, its
// reply out (at once or later), a batch's deadline on the backend's timer,
// and the late answers a page asks for, kept by page session.
#include <gtest/gtest.h>

#include <deque>

#include "app/config.h"
#include "calls/json_writer.h"
#include "shell/transport/fetch_call.h"
#include "shell/transport/message_endpoint.h"
#include "shell/transport/top_document.h"

namespace zorva::shell::transport {
namespace {

using calls::Answer, calls::Reply, calls::Request;

// Two commands: "echo" answers its `s` at once, and "later" when the test
// finishes the call it holds. The backend's timer is a list of ticks the
// test runs by hand.
struct EndpointTest : ::testing::Test {
  const Context context = build_context(compiled_config_source()).value();
  const std::string local = context.start_url.origin();
  std::vector<std::string> replies;
  std::vector<std::function<bool()>> ticks;
  calls::PageSessions sessions;
  // Destroyed before `replies`: what it still holds is answered (as dropped)
  // into a batch, which replies there.
  std::deque<calls::Deferred> held;
  Router router{context.access,
                {{"echo", Answer::Form::json,
                  [](Request& request) -> Reply { return calls::json_string(request.args.text("s")); }},
                 {"later", Answer::Form::json,
                  [this](Request& request) -> Reply {
                    held.push_back(request.answer_later());
                    return Reply::later();
                  }}},
                {},
                calls::AppHandle(nullptr),
                nullptr,
                &sessions};
  MessageEndpoint endpoint{router, sessions, nullptr,
                           EndpointPlatform{.base64 = [](std::string_view bytes) { return std::string(bytes); },
                                            .repeat =
                                                [this](std::chrono::milliseconds period, std::function<bool()> tick) {
                                                  EXPECT_EQ(period, kBatchDeadline);
                                                  ticks.push_back(std::move(tick));
                                                }}};

  EndpointTest() { (void)sessions.begin("main"); }
  // Sends `text` as a frame of window `window` does; a reply made at once is
  // kept with those made later.
  void send(const std::string& text, std::string_view window = "main") {
    if (auto now = endpoint.receive(window, text, [this](std::string t) { replies.push_back(std::move(t)); }))
      replies.push_back(std::move(*now));
  }
  void batch(const std::string& calls, const std::string& origin) { send(origin + "\n*batch\n" + calls); }
  std::string token_of(const std::string& reply) { return reply.substr(1, reply.find('\n') - 1); }
};

TEST_F(EndpointTest, ASingleCallIsAnsweredAtOnceOrWhenItIsDone) {
  send(local + "\necho\n{\"s\":\"a\"}");
  send(local + "\nlater\n{}");
  send("no lines");
  EXPECT_EQ(replies, (std::vector<std::string>{"j\"a\"", "e\"not a page call\""}));
  held[0].finish(std::string("7"));
  EXPECT_EQ(replies.back(), "j7");
  EXPECT_TRUE(ticks.empty()) << "only a batch has a deadline";
}

// Calls made together: each is checked and answered as if alone, the reply
// has a line per call in call order, and an answer not ready by the deadline
// is fetched by its token, by the same page session and origin only.
TEST_F(EndpointTest, ABatchAnswersEachCallOnItsLineAndLateOnesByToken) {
  // All answered at once: one reply. The second call's text holds a line
  // break (escaped in JSON) and the third is refused by the grant.
  batch("3\necho\n{\"s\":\"a\"}\necho\n{\"s\":\"b\\nc\"}\nplugin:window|set_fullscreen\n{}\n", local);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0], "j\"a\"\nj\"b\\nc\"\ne\"Command plugin:window|set_fullscreen not allowed by ACL\"\n");
  EXPECT_TRUE(ticks.empty()) << "a batch answered whole needs no deadline";

  // One waits on something slow: at the deadline the rest go, with a token.
  replies.clear();
  batch("2\nlater\n{}\necho\n{\"s\":\"x\"}\n", local);
  EXPECT_TRUE(replies.empty());
  ASSERT_EQ(ticks.size(), 1u);
  EXPECT_TRUE(ticks[0]());  // nothing came since it was routed: the rest go now
  ASSERT_EQ(replies.size(), 1u);
  const std::string token = token_of(replies[0]);
  EXPECT_EQ(replies[0], "w" + token + "\nj\"x\"\n");
  replies.clear();
  send("https://elsewhere.example\n*await\n" + token);
  send(local + "\n*await\n" + token, "other-window");
  send(local + "\n*await\n" + token);
  EXPECT_EQ(replies.size(), 2u);  // the two refusals, at once
  held.back().finish(std::string("7"));
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[2], "j7");
  EXPECT_EQ(endpoint.late_answers_held(), 0u);
  send(local + "\n*await\n" + token);  // taken once only
  ASSERT_EQ(replies.size(), 4u);
  EXPECT_TRUE(replies[3].starts_with("e"));

  // A late answer no one asks for goes with its page's document, and the
  // window's next document cannot take it.
  replies.clear();
  held.clear();
  batch("2\nlater\n{}\necho\n{\"s\":\"y\"}\n", local);
  EXPECT_TRUE(ticks.back()());
  EXPECT_EQ(endpoint.late_answers_held(), 1u);
  endpoint.end_session(*sessions.end("main"));  // the page reloads
  (void)sessions.begin("main");
  EXPECT_EQ(endpoint.late_answers_held(), 0u);
  send(local + "\n*await\n" + token_of(replies[0]));
  EXPECT_EQ(replies.back(), "e\"no answer is waiting for this page under that token\"");
  held.clear();  // its answer now finds nobody waiting, and is dropped
  EXPECT_EQ(endpoint.late_answers_held(), 0u);

  // Malformed or oversized batches run nothing and answer one failure line.
  replies.clear();
  const std::string too_many = "257\n" + [] {
    std::string calls;
    for (int i = 0; i < 257; ++i) calls += "echo\n{\"s\":\"a\"}\n";
    return calls;
  }();
  for (const std::string& bad : {std::string("2\necho\n{}\n"), std::string("x\necho\n{}\n"), std::string("0\n"),
                                 std::string("1\necho\n{}\nextra"), std::string(""), too_many})
    batch(bad, local);
  ASSERT_EQ(replies.size(), 6u);
  EXPECT_EQ(replies[5], "e\"a batch holds at most 256 calls\"\n");
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(replies[i], "e\"not a batch of page calls\"\n");
}

// The deadline cuts a batch short only when its calls are stuck: a batch
// queued behind others that are being answered waits its turn, while one
// whose remaining call waits on the user goes however busy the others are.
TEST_F(EndpointTest, ABatchBehindOthersWaitsWhileTheyAreAnsweredAndAStuckOneDoesNot) {
  batch("2\nlater\n{}\nlater\n{}\n", local);
  batch("2\nlater\n{}\nlater\n{}\n", local);
  ASSERT_EQ(ticks.size(), 2u);
  const auto first = ticks[0], behind = ticks[1];
  held[0].finish(std::string("10"));
  EXPECT_FALSE(first());   // its answers are coming
  EXPECT_FALSE(behind());  // none of its own yet, but the calls before it are answered
  held[1].finish(std::string("11"));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0], "j10\nj11\n");
  EXPECT_FALSE(behind());
  EXPECT_TRUE(behind());  // nothing came anywhere since: its calls are stuck
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_TRUE(replies[1].starts_with("w"));

  // One call waits on the user, the rest answered: it goes at the next tick,
  // while another batch's answers keep coming.
  batch("2\nlater\n{}\necho\n{\"s\":\"1\"}\n", local);
  batch("2\nlater\n{}\nlater\n{}\n", local);
  ASSERT_EQ(ticks.size(), 4u);
  const auto stuck = ticks[2], busy = ticks[3];
  held[5].finish(std::string("12"));
  EXPECT_FALSE(busy());
  EXPECT_TRUE(stuck());
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_TRUE(replies[2].starts_with("w") && replies[2].ends_with("\nj\"1\"\n")) << replies[2];
}

// Who calls, and whether the command is there and theirs, is decided before
// anything the call carries is read, on both paths; a refusal repeats at
// most a short prefix of the caller's name; under a top document of another
// origin every caller is foreign.
TEST_F(EndpointTest, RefusalsComeFirstAndRepeatOnlyAShortName) {
  const std::string foreign = "http://localhost:1";
  const std::string huge(300 * 1024, 'A');
  const std::string shown = std::string(64, 'A') + "\u2026";
  struct Case {
    std::string origin, name;
    std::optional<std::string> refusal;  // none: the call would run
  };
  const Case cases[] = {
      {local, "echo", std::nullopt},
      {local, "nothing", "Command nothing not found"},
      {local, huge, "Command " + shown + " not found"},
      {local, "plugin:window|" + huge, "Command plugin:window|" + std::string(50, 'A') + "\u2026 not allowed by ACL"},
      {foreign, "echo", "Command echo not allowed by ACL"},
      {foreign, huge, "Command " + shown + " not allowed by ACL"},
      {"null", "echo", "Command echo not allowed by ACL"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.origin + " " + each.name.substr(0, 20));
    // The fetch path, before the body: the answer its request gets.
    const auto refused = refuse_before_body(
        router, {.method = "POST", .origin = each.origin, .page = calls::PageRef{"main", 1}, .path = "/" + each.name});
    ASSERT_EQ(refused.has_value(), each.refusal.has_value());
    if (refused) {
      EXPECT_EQ(refused->status, 400);
      EXPECT_EQ(refused->body, json::quoted(*each.refusal));
    }
    // The message path: the same call as a message.
    replies.clear();
    send(each.origin + "\n" + each.name + "\n{\"s\":\"a\"}");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], each.refusal ? "e" + json::quoted(*each.refusal) : "j\"a\"");
  }

  // A message of the app's own origin from under a foreign top document.
  EXPECT_TRUE(is_local_top(*context.access, (local + "/index.html").c_str()));
  for (const char* top : {"http://localhost:1/top.html", "about:blank", "", static_cast<const char*>(nullptr)})
    EXPECT_FALSE(is_local_top(*context.access, top)) << (top ? top : "null");
  std::string text = local + "\necho\n{\"s\":\"a\"}";
  speak_as_foreign(text);
  replies.clear();
  send(text);
  EXPECT_EQ(replies, (std::vector<std::string>{"e\"Command echo not allowed by ACL\""}));
}

}  // namespace
}  // namespace zorva::shell::transport
