// The call protocol, apart from any engine: what the shell sends is what the
// page's transport (page_scripts/transport.js) reads, on both paths.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "shell/core/event_hub.h"
#include "shell/drops.h"
#include "shell/page_script.h"
#include "shell/transport/answer_handoff.h"
#include "shell/transport/call_limits.h"
#include "shell/transport/fetch_call.h"
#include "shell/transport/message_call.h"
#include "shell/transport/parking.h"
#include "shell/transport/protocol.h"

namespace zorva::shell::transport {
namespace {

using Form = calls::Answer::Form;

std::string page_transport() {
  std::ifstream file(ZORVA_TRANSPORT_JS);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::set<std::string> matches(const std::string& text, const std::string& pattern) {
  std::set<std::string> found;
  const std::regex expression(pattern);
  for (auto at = std::sregex_iterator(text.begin(), text.end(), expression); at != std::sregex_iterator(); ++at)
    found.insert((*at)[1]);
  return found;
}

// Each content type the shell answers with is one the page decodes (JSON is
// the page's default), and each reply letter but the failure's is one it
// reads (a failure is its default); the byte-member descriptor travels under
// the key the page writes.
TEST(Transport, ThePageReadsWhatTheShellSends) {
  const std::string page = page_transport();
  EXPECT_EQ(matches(page, R"(case '(application/[a-z-]+)':)"),
            (std::set<std::string>{std::string(kBytesType), std::string(kByteListType), std::string(kParkedType)}));
  EXPECT_EQ(matches(page, R"(case '([a-z])': return)"), (std::set<std::string>{"j", "b", "l", "p"}));
  EXPECT_NE(page.find("query: '?bytes=' + encodeURIComponent(descriptor)"), std::string::npos);
  EXPECT_EQ(byte_member_descriptor("bytes=" + std::string("0%2C3%3B4%2C2")), "0,3;4,2");
}

// The page's transport has no bounds of its own: the shell runs it with the
// ones it holds itself.
TEST(Transport, ThePageRunsTheTransportWithTheShellsBounds) {
  const std::string script = document_start_script({});
  EXPECT_TRUE(script.starts_with("(")) << script.substr(0, 40);
  EXPECT_NE(script.find(")({mostCallsInABatch:" + std::to_string(kMostCallsInABatch) +
                        ",batchCloseBytes:" + std::to_string(kBatchCloseBytes) + ",largestMessageCall:" +
                        std::to_string(kLargestMessageCall) + "}, " + std::string(kFileDropsScript) + ");"),
            std::string::npos);
  const std::string page = page_transport();
  EXPECT_EQ(matches(page, R"(\blimits\.([A-Za-z]+))"),
            (std::set<std::string>{"mostCallsInABatch", "batchCloseBytes", "largestMessageCall"}));
}

// Each stage of a drag of files that the shell tells the page is one the
// page's drop script takes, through a member of the transport's hook.
TEST(Transport, ThePageTakesEachStageOfADragTheShellTells) {
  std::set<std::string> told;
  const std::regex kind(R"re(^\{"kind":"([a-z]+)")re");
  std::smatch m;
  const std::string began(kPageDragBegan);
  ASSERT_TRUE(std::regex_search(began, m, kind));
  told.insert(m[1]);
  for (const DragEvent::Kind stage :
       {DragEvent::Kind::enter, DragEvent::Kind::over, DragEvent::Kind::leave, DragEvent::Kind::drop}) {
    const auto message = page_drag_message({stage, {"/a"}, 3, 4.5}, 9, "[]");
    if (!message) continue;  // the enter's dragenter comes with the first position
    ASSERT_TRUE(std::regex_search(*message, m, kind)) << *message;
    told.insert(m[1]);
    if (stage == DragEvent::Kind::drop) {
      EXPECT_EQ(*message, R"({"kind":"drop","x":3,"y":4.5,"drop":9,"files":[]})");
    }
  }
  EXPECT_EQ(told, (std::set<std::string>{"begin", "over", "leave", "drop"}));
  EXPECT_EQ(matches(std::string(kFileDropsScript), R"(case '([a-z]+)':)"), told);
  EXPECT_EQ(page_drag_script(7, kPageDragBegan),
            std::string(core::kPageHook) + R"(?.drag?.(7,"{\"kind\":\"begin\"}");)");
  EXPECT_NE(page_transport().find("Object.freeze({ invoke, listen, adopt, deliver, drag })"), std::string::npos);
}

TEST(Transport, AnswersAreTypedAndLettered) {
  const Base64 shown = [](std::string_view bytes) { return "<" + std::string(bytes) + ">"; };
  struct Case {
    calls::Answer answer;
    bool parked;
    std::string_view type;
    std::string reply;
  };
  const Case cases[] = {
      {{true, "[1]", Form::json}, false, kJsonType, "j[1]"},
      {{false, "\"no\"", Form::json}, false, kJsonType, "e\"no\""},
      {{true, "ab", Form::raw_bytes}, false, kBytesType, "b<ab>"},
      {{true, "ab", Form::byte_list}, false, kByteListType, "l<ab>"},
      {{true, "{\"url\":\"u\",\"list\":false}", Form::json}, true, kJsonType, "p{\"url\":\"u\",\"list\":false}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(content_type(c.answer.form), c.type) << c.reply;
    EXPECT_EQ(reply_text(c.answer, c.parked, shown), c.reply);
  }
  // A reply of its own carries bytes as they are, a NUL and all; every other
  // kind as in a batch.
  const std::pair<Case, std::string> alone[] = {
      {cases[0], "j[1]"},
      {cases[1], "e\"no\""},
      {{{true, std::string("a\0b", 3), Form::raw_bytes}, false, kBytesType, ""}, std::string("Ba\0b", 4)},
      {{{true, "", Form::byte_list}, false, kByteListType, ""}, "L"},
      {cases[4], cases[4].reply},
  };
  for (auto [c, reply] : alone) EXPECT_EQ(lone_reply_text(std::move(c.answer), c.parked), reply) << reply;
}

TEST(Transport, TheByteMemberDescriptorComesFromTheQuery) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""}, {"bytes=", ""}, {"other=1", ""}, {"a=1&bytes=x%20y&b=2", "x y"}, {"bytes=%zz", ""}, {"xbytes=1", ""},
  };
  for (const auto& [query, descriptor] : cases) EXPECT_EQ(byte_member_descriptor(query), descriptor) << query;
}

struct Parking final : AnswerParking {
  Result<std::string> park(std::string& bytes, const std::string& origin, const calls::PageRef& page) override {
    if (refuse) return fail("the page has not fetched its earlier large answers");
    parked = bytes.size();
    bytes.clear();
    return "http://127.0.0.1:1/" + page.window + "?" + origin;
  }
  bool refuse = false;
  std::size_t parked = 0;
};

// Large byte answers wait for a fetch of their own; everything else travels
// as it is, and an answer that cannot be parked fails with the reason.
TEST(Transport, LargeByteAnswersAreParked) {
  Parking parking;
  const std::string large(kParkFromBytes, 'x');
  struct Case {
    calls::Answer answer;
    std::string origin;
    bool parked;
  };
  const Case cases[] = {
      {{true, large, Form::raw_bytes}, "http://a", true},
      {{true, large, Form::byte_list}, "http://a", true},
      {{true, large.substr(1), Form::raw_bytes}, "http://a", false},
      {{true, large, Form::json}, "http://a", false},
      {{false, large, Form::raw_bytes}, "http://a", false},
      {{true, large, Form::raw_bytes}, "", false},
  };
  for (const Case& c : cases) {
    calls::Answer answer = c.answer;
    EXPECT_EQ(park_if_large(&parking, c.origin, {"main", 1}, answer), c.parked)
        << c.origin << " " << c.answer.body.size();
    if (c.parked) {
      const bool list = c.answer.form == Form::byte_list;
      EXPECT_EQ(answer.body, std::string("{\"url\":\"http://127.0.0.1:1/main?http://a\",\"list\":") +
                                 (list ? "true" : "false") + "}");
    }
  }
  calls::Answer small{true, "ab", Form::raw_bytes};
  EXPECT_TRUE(park_if_large(&parking, "http://a", {"main", 1}, small, 2)) << "a lower threshold for messages";
  parking.refuse = true;
  calls::Answer refused{true, large, Form::raw_bytes};
  EXPECT_FALSE(park_if_large(&parking, "http://a", {"main", 1}, refused));
  EXPECT_EQ(refused.body, "\"the page has not fetched its earlier large answers\"");
  EXPECT_FALSE(refused.ok);
  calls::Answer nowhere{true, large, Form::raw_bytes};
  EXPECT_FALSE(park_if_large(nullptr, "http://a", {"main", 1}, nowhere));
  EXPECT_TRUE(nowhere.ok);
}

// Only a POST from a page of one of the app's windows is a call.
TEST(Transport, OnlyFetchesFromOurPagesAreCalls) {
  EngineRequest call{.method = "POST", .origin = "http://a", .page = calls::PageRef{"main", 1}};
  EXPECT_TRUE(is_page_call(call));
  for (auto broken : {+[](EngineRequest& r) { r.method = "GET"; }, +[](EngineRequest& r) { r.origin.clear(); },
                      +[](EngineRequest& r) { r.page.reset(); }}) {
    EngineRequest request = call;
    broken(request);
    EXPECT_FALSE(is_page_call(request));
  }
}

}  // namespace
}  // namespace zorva::shell::transport

namespace zorva::shell::transport {
namespace {

// An answer from another thread is taken while the main thread waits, and
// given back to its sender once the main thread has stopped waiting, never lost
// nor taken twice.
TEST(AnswerHandoff, TheWaitingThreadTakesAnAnswerInTimeAndNoneAfter) {
  using namespace std::chrono_literals;
  {
    AnswerHandoff handoff;  // answered before the wait: on the main thread, while routing
    std::string text = "jnull";
    EXPECT_TRUE(handoff.offer(text));
    EXPECT_EQ(handoff.wait(0ns), "jnull");
  }
  {
    AnswerHandoff handoff;  // answered from a worker while the main thread waits
    std::thread worker([&] {
      std::this_thread::sleep_for(2ms);
      std::string text = "j1";
      EXPECT_TRUE(handoff.offer(text));
    });
    EXPECT_EQ(handoff.wait(10s), "j1");
    worker.join();
  }
  {
    AnswerHandoff handoff;  // answered after the wait gave up: the sender keeps it
    EXPECT_EQ(handoff.wait(1us), std::nullopt);
    std::string text = "e\"late\"";
    EXPECT_FALSE(handoff.offer(text));
    EXPECT_EQ(text, "e\"late\"");
  }
  // Racing to the edge of the budget: each answer is delivered exactly once.
  for (int round = 0; round < 2000; ++round) {
    AnswerHandoff handoff;
    std::string kept;
    std::thread worker([&] {
      std::string text = "j" + std::to_string(round);
      if (!handoff.offer(text)) kept = std::move(text);
    });
    const auto taken = handoff.wait(std::chrono::microseconds(round % 20));
    worker.join();
    EXPECT_NE(taken.has_value(), !kept.empty()) << round;
    EXPECT_EQ(taken.value_or(kept), "j" + std::to_string(round));
  }
}

}  // namespace
}  // namespace zorva::shell::transport
