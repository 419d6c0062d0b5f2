#include "shell/linux/bulk_server.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <condition_variable>

#include "common/random.h"
#include "ipc/json_writer.h"
#include "shell/linux/glib_ptr.h"

namespace zorva::shell::linux {

struct BulkServer::State {
  std::chrono::milliseconds lifetime;
  mutable std::mutex mutex;
  std::condition_variable ready;
  bool started = false;
  int port = 0;
  std::map<std::string, Parked, std::less<>> parked;  // by token
  std::size_t parked_bytes = 0;
  GMainContext* context = g_main_context_new();
  GMainLoop* loop = g_main_loop_new(context, FALSE);

  // Drops what is past its time. Under mutex.
  void expire() {
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(parked, [&](const auto& entry) {
      if (entry.second.until >= now) return false;
      parked_bytes -= entry.second.bytes.size();
      return true;
    });
  }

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
    std::optional<Parked> found;
    {
      std::lock_guard lock(self.mutex);
      self.expire();
      const auto it = self.parked.find(std::string_view(path).substr(1));
      if (it != self.parked.end() && origin && it->second.origin == origin) {
        found = std::move(it->second);
        self.parked_bytes -= found->bytes.size();
        self.parked.erase(it);
      }
    }
    if (!found) {
      soup_server_message_set_status(message, 404, nullptr);
      return;
    }
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    soup_message_headers_replace(headers, "Access-Control-Allow-Origin", origin);
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    const BytesPtr bytes = bytes_owning(std::move(found->bytes));
    soup_server_message_set_status(message, 200, nullptr);
    soup_message_body_append_bytes(soup_server_message_get_response_body(message), bytes.get());
    soup_message_headers_set_content_type(headers, "application/octet-stream", nullptr);
  }
};

std::unique_ptr<BulkServer> BulkServer::start(std::chrono::milliseconds lifetime) {
  std::unique_ptr<BulkServer> server(new BulkServer);
  server->state_ = std::make_unique<State>(lifetime);
  State* state = server->state_.get();
  server->thread_ = std::thread([state] {
    g_main_context_push_thread_default(state->context);
    // What a page never came for (it went away, or never fetched) goes on
    // time, not when someone next parks or fetches.
    GSource* timer = g_timeout_source_new(static_cast<guint>(std::max<long>(state->lifetime.count() / 4, 10)));
    g_source_set_callback(
        timer,
        [](gpointer data) -> gboolean {
          auto* state = static_cast<State*>(data);
          std::lock_guard lock(state->mutex);
          state->expire();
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

namespace {

std::string mib(std::size_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB"; }

}  // namespace

Result<std::string> BulkServer::park(std::string& bytes, const std::string& origin, const ipc::PageRef& page) {
  auto token_made = random_hex(24);
  if (!token_made) return fail("no token could be made for a large answer: " + token_made.error().text);
  const std::string& token = *token_made;
  std::lock_guard lock(state_->mutex);
  state_->expire();
  std::size_t page_bytes = 0;
  for (const auto& [held_token, held] : state_->parked)
    if (held.page == page) page_bytes += held.bytes.size();
  if (page_bytes > 0 && page_bytes + bytes.size() > kMaxParkedBytesPerPage)
    return fail("the page has not fetched its earlier large answers: " + mib(page_bytes) + " of them wait, and this " +
                mib(bytes.size()) + " more would pass the most one page may leave waiting (" +
                mib(kMaxParkedBytesPerPage) + "); this answer was dropped");
  if (state_->parked_bytes > 0 && state_->parked_bytes + bytes.size() > kMaxParkedBytes)
    return fail("large answers not yet fetched already hold " + mib(state_->parked_bytes) + ", and this " +
                mib(bytes.size()) + " more would pass the most all pages may leave waiting (" + mib(kMaxParkedBytes) +
                "); this answer was dropped");
  state_->parked_bytes += bytes.size();
  state_->parked[token] = {std::move(bytes), origin, page, std::chrono::steady_clock::now() + state_->lifetime};
  return "http://127.0.0.1:" + std::to_string(state_->port) + "/" + token;
}

void BulkServer::end_session(const ipc::PageRef& page) {
  std::lock_guard lock(state_->mutex);
  std::erase_if(state_->parked, [&](const auto& entry) {
    if (entry.second.page != page) return false;
    state_->parked_bytes -= entry.second.bytes.size();
    return true;
  });
}

std::size_t BulkServer::parked_bytes() const {
  std::lock_guard lock(state_->mutex);
  return state_->parked_bytes;
}

}  // namespace zorva::shell::linux
