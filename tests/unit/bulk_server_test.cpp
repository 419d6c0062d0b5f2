// The loopback server that large answers are fetched from: each answer once,
// by the page it was parked for.

#include "shell/linux/bulk_server.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <thread>

namespace zorva::shell::linux {
namespace {

// Status and body of a GET (or `method`) of `url` with `origin` as its Origin header.
std::pair<unsigned, std::string> get(const std::string& url, const char* origin, const char* method = "GET",
                                     const char* range = nullptr, std::size_t body_size = 0) {
  SoupSession* session = soup_session_new();
  SoupMessage* message = soup_message_new(method, url.c_str());
  if (body_size) {
    GBytes* sent = g_bytes_new_take(g_malloc0(body_size), body_size);
    soup_message_set_request_body_from_bytes(message, "application/octet-stream", sent);
    g_bytes_unref(sent);
  }
  if (origin) soup_message_headers_replace(soup_message_get_request_headers(message), "Origin", origin);
  if (range) soup_message_headers_replace(soup_message_get_request_headers(message), "Range", range);
  GBytes* body = soup_session_send_and_read(session, message, nullptr, nullptr);
  gsize size = 0;
  const char* data = body ? static_cast<const char*>(g_bytes_get_data(body, &size)) : nullptr;
  std::pair<unsigned, std::string> out{soup_message_get_status(message), data ? std::string(data, size) : ""};
  if (body) g_bytes_unref(body);
  g_object_unref(message);
  g_object_unref(session);
  return out;
}

TEST(BulkServer, AnAnswerIsFetchedOnceAndOnlyByItsPage) {
  const auto server = BulkServer::start();
  ASSERT_TRUE(server);
  std::string bytes = "bytes";
  const std::string url = server->park(bytes, "http://127.0.0.1:3000", {}).value();
  EXPECT_TRUE(url.starts_with("http://127.0.0.1:")) << url;
  EXPECT_GE(url.size() - url.rfind('/') - 1, 48u) << "a token no one can guess";
  EXPECT_EQ(get(url, "http://localhost:3000").first, 404u) << "another origin";
  EXPECT_EQ(get(url, nullptr).first, 404u) << "no origin";
  for (const char* method : {"HEAD", "OPTIONS"})
    EXPECT_EQ(get(url, "http://127.0.0.1:3000", method).first, 405u) << method << " leaves the answer for the GET";
  // A body of any size is refused (and dropped as it comes, never kept whole).
  EXPECT_EQ(get(url, "http://localhost:3000", "POST", nullptr, 64 << 20).first, 405u);
  // A part of it would take the whole: a range is refused and leaves it too.
  for (const char* range : {"bytes=0-1", "bytes=-2", "bytes=0-", "bytes=0-1,3-4", "nonsense"})
    EXPECT_EQ(get(url, "http://127.0.0.1:3000", "GET", range).first, 416u) << range;
  EXPECT_EQ(get(url, "http://127.0.0.1:3000"), (std::pair<unsigned, std::string>{200, "bytes"}));
  EXPECT_EQ(get(url, "http://127.0.0.1:3000").first, 404u) << "once only";
  EXPECT_EQ(get(url.substr(0, url.rfind('/') + 1) + "guess", "http://127.0.0.1:3000").first, 404u);
}

// What no page comes for goes on time, whether anyone asks again or not.
TEST(BulkServer, AnswersNobodyFetchesExpireOnTheirOwn) {
  const auto server = BulkServer::start(std::chrono::milliseconds(200));
  ASSERT_TRUE(server);
  std::string bytes(1 << 20, 'x');
  ASSERT_TRUE(server->park(bytes, "http://127.0.0.1:3000", {}));
  EXPECT_EQ(server->parked_bytes(), std::size_t{1} << 20);
  for (int i = 0; i < 100 && server->parked_bytes() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(server->parked_bytes(), 0u) << "still held after its time, with no request since";
}

// Past the bound in all a large answer fails with a text that names it (sent
// whole it would cost several times its size); an answer that finds nothing
// parked is parked whatever its size.
TEST(BulkServer, ParkedBytesAreBoundedInAll) {
  const auto server = BulkServer::start();
  ASSERT_TRUE(server);
  for (const char* window : {"a", "b"}) {
    std::string full(BulkServer::kMaxParkedBytes / 2, 'x');
    ASSERT_TRUE(server->park(full, "http://127.0.0.1:3000", {window, 1})) << window;
  }
  calls::Answer answer{true, std::string(transport::kParkFromBytes, 'y'), calls::Answer::Form::raw_bytes};
  EXPECT_FALSE(transport::park_if_large(server.get(), "http://127.0.0.1:3000", {"c", 1}, answer));
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.body,
            "\"large answers not yet fetched already hold 512 MiB, and this 1 MiB more would pass the most all pages "
            "may leave waiting (512 MiB); this answer was dropped\"");
  server->end_session({"a", 1});
  server->end_session({"b", 1});
  std::string lone(BulkServer::kMaxParkedBytesPerPage + 1, 'z');
  EXPECT_TRUE(server->park(lone, "http://127.0.0.1:3000", {"c", 1})) << "nothing waits: any size is parked";
}

// A page's parked answers are bounded, and go with its document, not with
// the next document of its window.
TEST(BulkServer, APagesParkedAnswersAreBoundedAndGoWithItsDocument) {
  const auto server = BulkServer::start();
  ASSERT_TRUE(server);
  std::string half(BulkServer::kMaxParkedBytesPerPage / 2, 'x');
  std::string copy = half;
  ASSERT_TRUE(server->park(half, "http://127.0.0.1:3000", {"main", 1}));
  ASSERT_TRUE(server->park(copy, "http://127.0.0.1:3000", {"main", 1}));
  std::string one_more = "y";
  const auto refused = server->park(one_more, "http://127.0.0.1:3000", {"main", 1});
  ASSERT_FALSE(refused) << "past the page's bound";
  EXPECT_EQ(refused.error().text,
            "the page has not fetched its earlier large answers: 256 MiB of them wait, and this 1 MiB more would pass "
            "the most one page may leave waiting (256 MiB); this answer was dropped");
  EXPECT_EQ(one_more, "y") << "a refused answer keeps its bytes";
  EXPECT_TRUE(server->park(one_more, "http://127.0.0.1:3000", {"main", 2})) << "the next document's own";
  server->end_session({"main", 1});
  EXPECT_EQ(server->parked_bytes(), 1u) << "the reloaded document's answers are gone, the next one's stay";
}

}  // namespace
}  // namespace zorva::shell::linux
