/*
 * Runs a small HTTP server inside the test process, on loopback, with a thread and GLib main
 * context of its own. The test's thread fills tables keyed by path, and the request handler
 * answers from them, so both sides meet only in one Impl under its mutex. What a page posts to
 * /report travels the other way, through a queue that next_report empties from the front. The
 * constructor returns once listening has succeeded or failed, and stop() must end the thread
 * before anything shared is freed.
 */
#include "window/test_server.h"

#include <glib.h>
#include <libsoup/soup.h>
#include <sys/socket.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace zorva::test {

struct TestServer::Impl {
  int port = 0;
  std::mutex mutex;
  // Signals two things, the server being ready and a report having come, so each wait needs a
  // predicate of its own.
  std::condition_variable reported;
  std::deque<std::string> reports;
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> redirects;  // path -> location
  std::map<std::string, TestServer::UploadTaker> uploads;
  // The setters fill this by position, so the order of the fields matters; a shorter list leaves
  // `pause` and `at` at zero.
  struct Raw {
    std::string response;
    std::chrono::milliseconds delay;
    TestServer::Ending ending;
    std::chrono::milliseconds pause{0};  // after the first `at` bytes, before the rest
    std::size_t at = 0;
  };
  std::map<std::string, Raw> raws;  // path -> what is written by hand
  GMainContext* context = g_main_context_new();
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  SoupServer* server = nullptr;
  std::thread thread;
  std::string error;
  bool ready = false;

  // The body's pieces as the server holds them, not copied into one.
  static void take_upload(SoupServerMessage* message, const TestServer::UploadTaker& take) {
    SoupMessageBody* body = soup_server_message_get_request_body(message);
    std::vector<GBytes*> chunks;
    std::vector<std::string_view> pieces;
    // Walks the body by offset: pieces of 4096 and 100 bytes are read at 0 and 4096, and the empty
    // one at 4196 ends the loop. That last one is stored before the size check so that it is
    // released with the others.
    for (goffset at = 0; GBytes* chunk = soup_message_body_get_chunk(body, at);) {
      gsize size = 0;
      const char* data = static_cast<const char*>(g_bytes_get_data(chunk, &size));
      chunks.push_back(chunk);
      if (size == 0) break;
      pieces.emplace_back(data, size);
      at += static_cast<goffset>(size);
    }
    // The views point into the chunks, so these are released only after `take` returns, and `take`
    // must not keep the views.
    const bool taken = take(pieces);
    for (GBytes* chunk : chunks) g_bytes_unref(chunk);
    soup_server_message_set_status(message, taken ? 204 : 500, nullptr);
  }

  static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
    auto& self = *static_cast<Impl*>(data);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    const std::string method = soup_server_message_get_method(message);
    if (method == "POST" && std::string_view(path) == "/report") {
      GBytes* body = soup_message_body_flatten(soup_server_message_get_request_body(message));
      gsize size = 0;
      const char* data_ptr = static_cast<const char*>(g_bytes_get_data(body, &size));
      {
        std::lock_guard lock(self.mutex);
        // An empty body may have a null data pointer, which std::string must not be given; it is
        // queued as an empty report.
        self.reports.emplace_back(data_ptr ? data_ptr : "", size);
      }
      g_bytes_unref(body);
      self.reported.notify_all();
      soup_server_message_set_status(message, 204, nullptr);
      return;
    }
    if (method == "POST") {
      TestServer::UploadTaker take;
      {
        // The taker is copied out and run without the lock, so it may call the setters itself. It
        // still runs on the server's thread, so other requests wait until it returns.
        std::lock_guard lock(self.mutex);
        if (const auto found = self.uploads.find(path); found != self.uploads.end()) take = found->second;
      }
      if (take) return take_upload(message, take);
    }
    // A POST that no taker claimed goes on to the same tables as a GET. A raw answer hides a
    // redirect at the same path, and a redirect hides a file.
    std::lock_guard lock(self.mutex);
    if (const auto raw = self.raws.find(path); raw != self.raws.end()) {
      // Written by hand on the bare connection, which then just ends; on a
      // thread of its own, so a slow answer holds up no other.
      // The socket's own descriptor: the stolen stream may be a wrapper.
      const int fd = g_socket_get_fd(soup_server_message_get_socket(message));
      GIOStream* stream = soup_server_message_steal_connection(message);
      // The thread has its own copy of the answer and owns the stolen stream, and touches nothing
      // of Impl. It can therefore outlive a clear_raw or the server itself.
      std::thread([stream, fd, answer = raw->second] {
        std::this_thread::sleep_for(answer.delay);
        GOutputStream* out = g_io_stream_get_output_stream(stream);
        // Without a pause the first write is empty and the second carries everything. With one,
        // `at` is capped: 10 into a 4-byte response gives 4, and the rest is 0 bytes rather than
        // an underflow.
        const std::size_t first = answer.pause.count() ? std::min(answer.at, answer.response.size()) : 0;
        g_output_stream_write_all(out, answer.response.data(), first, nullptr, nullptr, nullptr);
        g_output_stream_flush(out, nullptr, nullptr);
        std::this_thread::sleep_for(answer.pause);
        g_output_stream_write_all(out, answer.response.data() + first, answer.response.size() - first, nullptr, nullptr,
                                  nullptr);
        g_output_stream_flush(out, nullptr, nullptr);
        if (answer.ending == TestServer::Ending::reset) {
          // No lingering: the close sends a reset rather than the end of the stream.
          const linger abort{.l_onoff = 1, .l_linger = 0};
          ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
        g_io_stream_close(stream, nullptr, nullptr);
        g_object_unref(stream);
      }).detach();
      return;
    }
    if (const auto moved = self.redirects.find(path); moved != self.redirects.end()) {
      soup_server_message_set_redirect(message, 302, moved->second.c_str());
      return;
    }
    const auto found = self.files.find(path);
    if (found == self.files.end()) {
      soup_server_message_set_status(message, 404, nullptr);
      return;
    }
    const std::string& name = found->first;
    // Module scripts are refused by browsers unless served with a JavaScript type. "/" has no
    // extension to go by, so it is named here.
    const char* type = name.ends_with(".js")                    ? "text/javascript"
                       : name == "/" || name.ends_with(".html") ? "text/html"
                                                                : "application/octet-stream";
    soup_server_message_set_status(message, 200, nullptr);
    // The body is copied, so a later set_file can replace the string while this response is still
    // being sent.
    soup_server_message_set_response(message, type, SOUP_MEMORY_COPY, found->second.data(), found->second.size());
  }
};

TestServer::TestServer(int port) : impl_(new Impl) {
  // The page API's modules, as a page imports them.
  for (const auto& entry : std::filesystem::directory_iterator(ZORVA_PAGE_API_DIR)) {
    if (entry.path().extension() != ".js") continue;
    std::ifstream module(entry.path());
    std::stringstream text;
    text << module.rdbuf();
    // No lock yet, as the server's thread has not started. A file zorva.js becomes
    // "/api/zorva.js".
    impl_->files["/api/" + entry.path().filename().string()] = text.str();
  }

  impl_->thread = std::thread([impl = impl_, port] {
    // Must come before the server listens, so that its sources attach to this context and are run
    // by the loop below.
    g_main_context_push_thread_default(impl->context);
    impl->server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(impl->server, nullptr, &Impl::handle, impl, nullptr);
    GError* error = nullptr;
    if (!soup_server_listen_local(impl->server, static_cast<guint>(port), SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      std::lock_guard lock(impl->mutex);
      impl->error = error->message;
      g_error_free(error);
    } else {
      GSList* uris = soup_server_get_uris(impl->server);
      // Asks the server which port it got, since `port` may have been 0. It is written before
      // `ready` is set, which lets url() read it without the lock.
      if (uris) impl->port = g_uri_get_port(static_cast<GUri*>(uris->data));
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    {
      std::lock_guard lock(impl->mutex);
      // Set on failure too, or the constructor would wait forever. The loop then runs in both
      // cases, so stop() ends either the same way.
      impl->ready = true;
    }
    impl->reported.notify_all();
    g_main_loop_run(impl->loop);
    g_object_unref(impl->server);
    g_main_context_pop_thread_default(impl->context);
  });
  std::string error;
  {
    std::unique_lock lock(impl_->mutex);
    impl_->reported.wait(lock, [&] { return impl_->ready; });
    // Copied out because stop() deletes impl_ before the exception's message is built.
    error = impl_->error;
  }
  if (error.empty()) return;
  // Nothing is listening: end the thread, so a caller that tries again
  // leaves none behind.
  stop();
  throw std::runtime_error("test server: " + error);
}

// Runs once per server: from the destructor, or from a constructor that is about to throw, whose
// destructor will not run. It must not be called on the server's own thread, which cannot join
// itself.
void TestServer::stop() {
  // The quit is queued on the context rather than called directly: a quit made before
  // g_main_loop_run starts would be lost, while a queued one waits for the loop.
  g_main_context_invoke(
      impl_->context,
      [](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      impl_->loop);
  impl_->thread.join();
  g_main_loop_unref(impl_->loop);
  g_main_context_unref(impl_->context);
  delete impl_;
}

TestServer::~TestServer() { stop(); }

std::string TestServer::url() const { return "http://127.0.0.1:" + std::to_string(impl_->port) + "/"; }

// `script` is pasted in unescaped, so it must not contain a closing script tag. `report` turns its
// value into text at once, so later changes to the object do not show, and an error that escapes
// the script arrives as a report too.
void TestServer::set_page(const std::string& script) {
  // No title: the window keeps the app's name, by which the tests find it.
  const std::string page = R"(<!doctype html><html><head><meta charset="utf-8"></head><body>
<script type="module">
import * as zorva from '/api/zorva.js';
// Reports reach the test in the order they were made, even when the page
// does not wait for one before the next.
let reported = Promise.resolve();
const report = (value) => {
  const body = JSON.stringify(value);
  return (reported = reported.catch(() => {}).then(() => fetch('/report', { method: 'POST', body })));
};
const settle = (promise) => promise.then((value) => ({ ok: value }), (error) => ({ error }));
(async () => {
)" + script + R"(
})().catch((error) => report({ uncaught: String(error) }));
</script></body></html>)";
  set_file("/", page);
}

void TestServer::set_file(const std::string& path, std::string body) {
  std::lock_guard lock(impl_->mutex);
  impl_->files[path] = std::move(body);
}

void TestServer::set_upload(const std::string& path, UploadTaker take) {
  std::lock_guard lock(impl_->mutex);
  impl_->uploads[path] = std::move(take);
}

void TestServer::set_cut_off(const std::string& path, std::size_t announced, std::size_t sent) {
  // "/files/a.bin" gives "a.bin". Without a slash, npos + 1 wraps to 0 and the whole path is the
  // name.
  const std::string name = path.substr(path.rfind('/') + 1);
  // With 100 announced and 40 sent, the client is still owed 60 bytes when the connection ends.
  set_raw(path,
          "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"" +
              name + "\"\r\nContent-Length: " + std::to_string(announced) + "\r\nConnection: close\r\n\r\n" +
              std::string(sent, 'h'));
}

void TestServer::set_raw(const std::string& path, std::string response, std::chrono::milliseconds delay,
                         Ending ending) {
  std::lock_guard lock(impl_->mutex);
  impl_->raws[path] = {std::move(response), delay, ending};
}

// A redirect set for the path also shows again. An answer already under way is not stopped.
void TestServer::clear_raw(const std::string& path) {
  std::lock_guard lock(impl_->mutex);
  impl_->raws.erase(path);
}

void TestServer::set_raw_with_pause(const std::string& path, std::string response, std::size_t at,
                                    std::chrono::milliseconds pause) {
  std::lock_guard lock(impl_->mutex);
  // A `pause` of zero makes `at` meaningless: the response is then written in one go.
  impl_->raws[path] = {std::move(response), std::chrono::milliseconds(0), Ending::close, pause, at};
}

void TestServer::set_redirect(const std::string& path, std::string location) {
  std::lock_guard lock(impl_->mutex);
  impl_->redirects[path] = std::move(location);
}

std::optional<std::string> TestServer::next_report(std::chrono::milliseconds deadline) {
  std::unique_lock lock(impl_->mutex);
  // Returns at once when a report is already queued; otherwise the lock is released while waiting,
  // so the handler can add one.
  if (!impl_->reported.wait_for(lock, deadline, [&] { return !impl_->reports.empty(); })) return std::nullopt;
  std::string report = std::move(impl_->reports.front());
  impl_->reports.pop_front();
  return report;
}

// Drops only what has arrived; a report still on its way is queued afterwards.
void TestServer::clear_reports() {
  std::lock_guard lock(impl_->mutex);
  impl_->reports.clear();
}

}  // namespace zorva::test
