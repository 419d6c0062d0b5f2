// The rules for parked large answers, with time and bounds of the test's
// choosing: taken once, by their origin only, within their lifetime and
// bounds, and gone with their page's session.
#include "shell/transport/parked_answers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <thread>
#include <vector>

namespace zorva::shell::transport {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kMiB = std::size_t{1} << 20;
const std::string kOrigin = "http://127.0.0.1:3000";
// The clock's zero point. Tests pass times such as t0 + 50ms to the store themselves, so no test
// sleeps or depends on the real time.
const ParkedAnswers::TimePoint t0{};

// Parks one answer and then tries the wrong takes before the right one. The order matters: a
// failed take must leave the answer in place, and only the successful one removes it and its bytes
// from the count.
TEST(ParkedAnswers, AnAnswerIsTakenOnceAndOnlyByItsOrigin) {
  ParkedAnswers answers;
  std::string bytes = "bytes";
  const std::string token = answers.park(bytes, kOrigin, {"main", 1}, t0).value();
  EXPECT_EQ(token.size(), 48u) << "a token no one can guess";
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
  EXPECT_EQ(answers.parked_bytes(), 5u);
  // Each differs from kOrigin in one part only: host name, port, scheme, or no origin at all. One
  // part is enough to miss, even where the host name means the same machine.
  for (const char* other : {"http://localhost:3000", "http://127.0.0.1:3001", "https://127.0.0.1:3000", ""})
    EXPECT_FALSE(answers.take(token, other, t0)) << "origin '" << other << "'";
  EXPECT_EQ(answers.parked_bytes(), 5u) << "a wrong origin leaves it for the right one";
  EXPECT_FALSE(answers.take(token.substr(1), kOrigin, t0)) << "part of the token";
  EXPECT_FALSE(answers.take(token + "0", kOrigin, t0)) << "more than the token";
  EXPECT_EQ(answers.take(token, kOrigin, t0), "bytes");
  EXPECT_FALSE(answers.take(token, kOrigin, t0)) << "once only";
  EXPECT_EQ(answers.parked_bytes(), 0u);
}

TEST(ParkedAnswers, EachAnswerHasATokenOfItsOwn) {
  ParkedAnswers answers;
  std::set<std::string> tokens;
  for (int i = 0; i < 100; ++i) {
    std::string bytes = std::to_string(i);
    tokens.insert(answers.park(bytes, kOrigin, {"main", 1}, t0).value());
  }
  ASSERT_EQ(tokens.size(), 100u);
  // Each token takes its own bytes, whatever order they come in.
  std::size_t taken = 0;
  for (const std::string& token : tokens) taken += answers.take(token, kOrigin, t0).value().size();
  // The numbers 0 to 9 have one digit and 10 to 99 have two, so 10 + 180 = 190 bytes come back in
  // all.
  EXPECT_EQ(taken, 10u + 2 * 90u);
  EXPECT_EQ(answers.parked_bytes(), 0u);
}

// The end of a lifetime is inclusive: an answer parked at t0 for 100ms can be taken at exactly t0
// + 100ms, but not a nanosecond later.
TEST(ParkedAnswers, AnswersExpireAfterTheirLifetime) {
  ParkedAnswers answers({.lifetime = 100ms});
  std::string first = "first", second = "second";
  const std::string early = answers.park(first, kOrigin, {"main", 1}, t0).value();
  const std::string late = answers.park(second, kOrigin, {"main", 1}, t0 + 50ms).value();
  EXPECT_EQ(answers.take(early, kOrigin, t0 + 100ms), "first") << "still there as its lifetime ends";
  std::string third = "third";
  // Parked at t0 again, beside "second", which still waits. When the late take drops this one, the
  // 6 bytes of "second" are what remains.
  const std::string lost = answers.park(third, kOrigin, {"main", 1}, t0).value();
  EXPECT_FALSE(answers.take(lost, kOrigin, t0 + 100ms + 1ns)) << "past its time";
  EXPECT_EQ(answers.parked_bytes(), 6u) << "the expired one is dropped by the take that came too late";
  answers.drop_expired(t0 + 150ms);
  EXPECT_EQ(answers.parked_bytes(), 6u) << "the later one has its own lifetime";
  // "second" was parked at t0 + 50ms, so its last moment is t0 + 150ms; the sweep at that time
  // keeps it and this one does not.
  answers.drop_expired(t0 + 151ms);
  EXPECT_EQ(answers.parked_bytes(), 0u) << "dropped with no take since";
  EXPECT_FALSE(answers.take(late, kOrigin, t0 + 50ms)) << "gone, whatever time a late caller claims";
}

// What has expired no longer counts against the bounds.
TEST(ParkedAnswers, ExpiredAnswersLeaveRoomForNewOnes) {
  // Two answers of 2 MiB pass both bounds, so the second fits only once the first has expired. No
  // test code sweeps in between: park itself has to discount what has expired. The refused attempt
  // leaves its bytes in the string, which is why the same string can be parked again.
  ParkedAnswers answers({.lifetime = 100ms, .all_bytes = 3 * kMiB, .page_bytes = 2 * kMiB});
  std::string held(2 * kMiB, 'x');
  ASSERT_TRUE(answers.park(held, kOrigin, {"main", 1}, t0));
  std::string more(2 * kMiB, 'y');
  EXPECT_FALSE(answers.park(more, kOrigin, {"main", 1}, t0 + 100ms)) << "the first still waits";
  EXPECT_TRUE(answers.park(more, kOrigin, {"main", 1}, t0 + 101ms)) << "the first has gone";
  EXPECT_EQ(answers.parked_bytes(), 2 * kMiB);
}

// One case of the bounds: what is parked already, then one more answer.
struct BoundsCase {
  const char* name;
  // Parked in this order before the answer under test. A page may appear more than once, to show
  // that its answers are summed.
  std::vector<std::pair<calls::PageRef, std::size_t>> held;
  calls::PageRef page;
  std::size_t size;
  std::string refusal;  // empty: parked
};

TEST(ParkedAnswers, ParkedBytesAreBoundedPerPageAndInAll) {
  // Sizes are rounded up to whole MiB in the text: the answer of 1 MiB and one byte reads as 2
  // MiB.
  const std::string page_refusal =
      "the page has not fetched its earlier large answers: 1 MiB of them wait, and this 2 MiB more would pass the "
      "most one page may leave waiting (2 MiB); this answer was dropped";
  // The bounds are 2 MiB for a page and 3 MiB in all, and reaching one exactly is allowed. A page
  // that holds nothing is not held to its own bound, and a store that holds nothing takes any
  // size, so a single large answer can still get through. For example, 2 MiB + 1 for page a passes
  // while b holds half a MiB, but 2 MiB for a's second document fails while its first holds 2 MiB:
  // 4 MiB is more than 3.
  const std::vector<BoundsCase> cases = {
      {"nothing waits: any size is parked", {}, {"a", 1}, 5 * kMiB, ""},
      {"the page's first answer, larger than its bound", {{{"b", 1}, kMiB / 2}}, {"a", 1}, 2 * kMiB + 1, ""},
      {"the page up to its bound", {{{"a", 1}, kMiB}}, {"a", 1}, kMiB, ""},
      {"the page past its bound", {{{"a", 1}, kMiB}}, {"a", 1}, kMiB + 1, page_refusal},
      {"the page's answers summed", {{{"a", 1}, kMiB / 2}, {{"a", 1}, kMiB / 2}}, {"a", 1}, kMiB + 1, page_refusal},
      {"the page's bound is named before the bound in all",
       {{{"a", 1}, kMiB}, {{"b", 1}, 2 * kMiB}},
       {"a", 1},
       kMiB + 1,
       page_refusal},
      {"the window's next document has a bound of its own", {{{"a", 1}, 2 * kMiB}}, {"a", 2}, kMiB, ""},
      {"all pages up to the bound in all", {{{"a", 1}, kMiB}, {{"b", 1}, kMiB}}, {"c", 1}, kMiB, ""},
      {"all pages past the bound in all",
       {{{"a", 1}, 2 * kMiB}},
       {"c", 1},
       kMiB + 1,
       "large answers not yet fetched already hold 2 MiB, and this 2 MiB more would pass the most all pages may leave "
       "waiting (3 MiB); this answer was dropped"},
      {"another document of the same window counts in all",
       {{{"a", 1}, 2 * kMiB}},
       {"a", 2},
       2 * kMiB,
       "large answers not yet fetched already hold 2 MiB, and this 2 MiB more would pass the most all pages may leave "
       "waiting (3 MiB); this answer was dropped"},
  };
  for (const BoundsCase& test : cases) {
    SCOPED_TRACE(test.name);
    ParkedAnswers answers({.all_bytes = 3 * kMiB, .page_bytes = 2 * kMiB});
    std::size_t held_bytes = 0;
    for (const auto& [page, size] : test.held) {
      std::string bytes(size, 'h');
      // The setup goes through the same bounds, so a case's held answers must fit them in the
      // order given.
      ASSERT_TRUE(answers.park(bytes, kOrigin, page, t0));
      held_bytes += size;
    }
    std::string bytes(test.size, 'n');
    const auto parked = answers.park(bytes, kOrigin, test.page, t0);
    if (test.refusal.empty()) {
      ASSERT_TRUE(parked) << parked.error().text;
      EXPECT_EQ(answers.parked_bytes(), held_bytes + test.size);
      EXPECT_EQ(answers.take(*parked, kOrigin, t0), std::string(test.size, 'n'));
    } else {
      ASSERT_FALSE(parked);
      EXPECT_EQ(parked.error().text, test.refusal);
      EXPECT_EQ(bytes, std::string(test.size, 'n')) << "a refused answer keeps its bytes";
      EXPECT_EQ(answers.parked_bytes(), held_bytes);
    }
  }
}

TEST(ParkedAnswers, TheBoundsByDefault) {
  ParkedAnswers answers;
  // Two halves fill the page's bound exactly, and one further byte is refused, reported as 1 MiB
  // by the rounding up. The copy is made before the first park, so it does not depend on what park
  // leaves in the string.
  std::string half(kMaxParkedBytesPerPage / 2, 'x'), copy = half, one_more = "y";
  ASSERT_TRUE(answers.park(half, kOrigin, {"main", 1}, t0));
  ASSERT_TRUE(answers.park(copy, kOrigin, {"main", 1}, t0));
  const auto refused = answers.park(one_more, kOrigin, {"main", 1}, t0);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text,
            "the page has not fetched its earlier large answers: 256 MiB of them wait, and this 1 MiB more would pass "
            "the most one page may leave waiting (256 MiB); this answer was dropped");
  EXPECT_EQ(kMaxParkedBytes, 2 * kMaxParkedBytesPerPage);
  EXPECT_EQ(kParkedLifetime, 30s);
}

TEST(ParkedAnswers, AnEndedSessionDropsOnlyItsPagesAnswers) {
  ParkedAnswers answers;
  const std::vector<std::pair<calls::PageRef, std::string>> parked = {
      {{"main", 1}, "one"}, {{"main", 1}, "two"}, {{"main", 2}, "next document"}, {{"other", 1}, "other window"}};
  std::vector<std::string> tokens;
  // Bound by value, so each round gives park a string of its own rather than an element of the
  // const list.
  for (auto [page, bytes] : parked) tokens.push_back(answers.park(bytes, kOrigin, page, t0).value());
  // A session is matched by window and document number together, so document 2 of main and
  // document 1 of other stay: 13 + 12 = 25 bytes.
  answers.end_session({"main", 1});
  EXPECT_EQ(answers.parked_bytes(), std::string("next documentother window").size());
  EXPECT_FALSE(answers.take(tokens[0], kOrigin, t0));
  EXPECT_FALSE(answers.take(tokens[1], kOrigin, t0));
  EXPECT_EQ(answers.take(tokens[2], kOrigin, t0), "next document");
  EXPECT_EQ(answers.take(tokens[3], kOrigin, t0), "other window");
  answers.end_session({"main", 1});
  EXPECT_EQ(answers.parked_bytes(), 0u) << "ending it again is harmless";
}

// A large answer that comes once its document has ended (a file read that
// finished after a reload) is not parked: nobody would fetch it, and it
// would hold its bytes until it expired.
TEST(ParkedAnswers, AnAnswerForAPageThatHasGoneIsNotParked) {
  calls::PageSessions sessions;
  // Given the sessions, park checks that the page's document is still current. The stores built
  // without them accept page references that were never begun.
  ParkedAnswers answers({}, nullptr, &sessions);
  const calls::PageRef page = sessions.begin("main");
  std::string bytes = "kept";
  ASSERT_TRUE(answers.park(bytes, kOrigin, page, t0));
  // The session ends before its answers are dropped. In the other order, an answer parked between
  // the two steps would miss the drop and wait for its lifetime to run out.
  answers.end_session(*sessions.end("main"));  // as the core ends a document
  bytes = "late";
  EXPECT_EQ(answers.park(bytes, kOrigin, page, t0).error().text, calls::kPageEnded);
  EXPECT_EQ(bytes, "late") << "the caller keeps its bytes";
  EXPECT_EQ(answers.parked_bytes(), 0u);
  bytes = "next";
  EXPECT_TRUE(answers.park(bytes, kOrigin, sessions.begin("main"), t0)) << "the next document's";
}

// No token, no parking: the failure says why, and the caller keeps its bytes.
TEST(ParkedAnswers, AnAnswerWithoutATokenIsRefused) {
  // Stands in for the source of random bytes and fails as a system call does, with -1 and errno,
  // whose text must reach the refusal.
  ParkedAnswers answers({}, [](void*, std::size_t, unsigned) -> ssize_t {
    errno = ENOSYS;
    return -1;
  });
  std::string bytes = "bytes";
  const auto parked = answers.park(bytes, kOrigin, {"main", 1}, t0);
  ASSERT_FALSE(parked);
  EXPECT_EQ(parked.error().text, "no token could be made for a large answer: " + system_error_text(ENOSYS));
  EXPECT_EQ(bytes, "bytes");
  EXPECT_EQ(answers.parked_bytes(), 0u);
}

// The server's thread takes while the main thread parks and ends sessions.
TEST(ParkedAnswers, ParkingAndTakingFromManyThreads) {
  ParkedAnswers answers;
  std::vector<std::thread> threads;
  std::vector<std::size_t> taken(4);
  // Each thread has a page of its own, so ending a session cannot drop another thread's answer,
  // and writes only its own element of taken, which needs no lock. Of 500 rounds, the 250 odd ones
  // end the session and the 250 even ones take 100 bytes each.
  for (std::size_t t = 0; t < taken.size(); ++t)
    threads.emplace_back([&, t] {
      const calls::PageRef page{"window " + std::to_string(t), 1};
      for (int i = 0; i < 500; ++i) {
        std::string bytes(100, 'b');
        const std::string token = answers.park(bytes, kOrigin, page, t0).value();
        if (i % 2)
          answers.end_session(page);
        else if (const auto got = answers.take(token, kOrigin, t0))
          taken[t] += got->size();
      }
    });
  for (auto& thread : threads) thread.join();
  for (const std::size_t bytes : taken) EXPECT_EQ(bytes, 250u * 100);
  EXPECT_EQ(answers.parked_bytes(), 0u);
}

}  // namespace
}  // namespace zorva::shell::transport
