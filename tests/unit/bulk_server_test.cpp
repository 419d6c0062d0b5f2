// The loopback server that large answers are fetched from: each answer once,
// by the page it was parked for.

#include "shell/gtk/bulk_server.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

namespace zorva::shell::gtk {
namespace {

// Status and body of a GET of `url` with `origin` as its Origin header.
std::pair<unsigned, std::string> get(const std::string& url, const char* origin) {
  SoupSession* session = soup_session_new();
  SoupMessage* message = soup_message_new("GET", url.c_str());
  if (origin) soup_message_headers_replace(soup_message_get_request_headers(message), "Origin", origin);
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
  const std::string url = server->park("bytes", "http://127.0.0.1:3000");
  EXPECT_TRUE(url.starts_with("http://127.0.0.1:")) << url;
  EXPECT_GE(url.size() - url.rfind('/') - 1, 48u) << "a token no one can guess";
  EXPECT_EQ(get(url, "http://localhost:3000").first, 404u) << "another origin";
  EXPECT_EQ(get(url, nullptr).first, 404u) << "no origin";
  EXPECT_EQ(get(url, "http://127.0.0.1:3000"), (std::pair<unsigned, std::string>{200, "bytes"}));
  EXPECT_EQ(get(url, "http://127.0.0.1:3000").first, 404u) << "once only";
  EXPECT_EQ(get(url.substr(0, url.rfind('/') + 1) + "guess", "http://127.0.0.1:3000").first, 404u);
}

}  // namespace
}  // namespace zorva::shell::gtk
