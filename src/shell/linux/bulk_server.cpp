#include "shell/linux/bulk_server.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "shell/linux/glib_ptr.h"

namespace zorva::shell::linux {

struct BulkServer::State {
  State(std::chrono::milliseconds lifetime, const calls::PageSessions* sessions)
      : lifetime(lifetime), answers({.lifetime = lifetime}, nullptr, sessions) {}

  const std::chrono::milliseconds lifetime;
  transport::ParkedAnswers answers;
  std::mutex mutex;  // for `started` and `port`, until start() returns
  std::condition_variable ready;
  bool started = false;
  int port = 0;
  GMainContext* context = g_main_context_new();
  GMainLoop* loop = g_main_loop_new(context, FALSE);

  // GET /<token>: the parked bytes, once, to the page they were parked for.
  // Any other method leaves them where they are, and so does a GET of a
  // range: the server would answer only part of them, and the rest would be
  // gone with the token.
  static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
    auto& self = *static_cast<State*>(data);
    if (std::string_view(soup_server_message_get_method(message)) != "GET") {
      soup_server_message_set_status(message, 405, nullptr);
      return;
    }
    SoupMessageHeaders* request = soup_server_message_get_request_headers(message);
    if (soup_message_headers_get_one(request, "Range")) {
      soup_server_message_set_status(message, 416, nullptr);
      return;
    }
    const char* origin = soup_message_headers_get_one(request, "Origin");
    std::optional<std::string> found;
    if (origin) found = self.answers.take(std::string_view(path).substr(1), origin, std::chrono::steady_clock::now());
    if (!found) {
      soup_server_message_set_status(message, 404, nullptr);
      return;
    }
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    soup_message_headers_replace(headers, "Access-Control-Allow-Origin", origin);
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    const BytesPtr bytes = bytes_owning(std::move(*found));
    soup_server_message_set_status(message, 200, nullptr);
    soup_message_body_append_bytes(soup_server_message_get_response_body(message), bytes.get());
    soup_message_headers_set_content_type(headers, "application/octet-stream", nullptr);
  }
};

std::unique_ptr<BulkServer> BulkServer::start(std::chrono::milliseconds lifetime, const calls::PageSessions* sessions) {
  std::unique_ptr<BulkServer> server(new BulkServer);
  server->state_ = std::make_unique<State>(lifetime, sessions);
  State* state = server->state_.get();
  server->thread_ = std::thread([state] {
    g_main_context_push_thread_default(state->context);
    // What a page never came for (it went away, or never fetched) goes on
    // time, not when someone next parks or fetches.
    GSource* timer = g_timeout_source_new(static_cast<guint>(std::max<long>(state->lifetime.count() / 4, 10)));
    g_source_set_callback(
        timer,
        [](gpointer data) -> gboolean {
          static_cast<State*>(data)->answers.drop_expired(std::chrono::steady_clock::now());
          return G_SOURCE_CONTINUE;
        },
        state, nullptr);
    g_source_attach(timer, state->context);
    g_source_unref(timer);
    const GObjectPtr<SoupServer> soup(soup_server_new(nullptr, nullptr));
    soup_server_add_handler(soup.get(), nullptr, &State::handle, state, nullptr);
    // Only GETs are answered, and a GET has no body: whatever body a caller
    // sends (anyone on this machine can, a page's foreign frame included) is
    // read and dropped as it comes, never kept whole before the refusal.
    g_signal_connect(soup.get(), "request-started", G_CALLBACK(+[](SoupServer*, SoupServerMessage* message) {
                       soup_message_body_set_accumulate(soup_server_message_get_request_body(message), FALSE);
                     }),
                     nullptr);
    int port = 0;
    if (soup_server_listen_local(soup.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr)) {
      GSList* uris = soup_server_get_uris(soup.get());
      if (uris) port = g_uri_get_port(static_cast<GUri*>(uris->data));
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    {
      std::lock_guard lock(state->mutex);
      state->port = port;
      state->started = true;
    }
    state->ready.notify_all();
    if (port) g_main_loop_run(state->loop);
    g_main_context_pop_thread_default(state->context);
  });
  std::unique_lock lock(state->mutex);
  state->ready.wait(lock, [state] { return state->started; });
  if (!state->port) return nullptr;
  return server;
}

BulkServer::~BulkServer() {
  if (!state_) return;
  // The server thread owns the context, so the quit is queued and runs inside the loop. A direct
  // quit that came just before g_main_loop_run would be lost.
  g_main_context_invoke(
      state_->context,
      [](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      state_->loop);
  if (thread_.joinable()) thread_.join();
  g_main_loop_unref(state_->loop);
  g_main_context_unref(state_->context);
}

Result<std::string> BulkServer::park(std::string& bytes, const std::string& origin, const calls::PageRef& page) {
  auto token = state_->answers.park(bytes, origin, page, std::chrono::steady_clock::now());
  if (!token) return std::unexpected(std::move(token.error()));
  // The port is set before start() returns and never changes after.
  return "http://127.0.0.1:" + std::to_string(state_->port) + "/" + *token;
}

void BulkServer::end_session(const calls::PageRef& page) { state_->answers.end_session(page); }

std::size_t BulkServer::parked_bytes() const { return state_->answers.parked_bytes(); }

}  // namespace zorva::shell::linux
