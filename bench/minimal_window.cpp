// The floor the window figures are measured against: the smallest GTK 4 +
// WebKitGTK 6.0 program that shows one web view on a URL, with no bridge and
// no page scripts. With --echo it also carries the engine's own call path
// that the shell's small calls ride on: a script-message handler with reply,
// reachable only from a script world of its own, which answers each message
// with itself; a loop injected into that world times sequential and
// concurrent calls and posts the rates to the page's /report. Then the same
// echo is timed from the page's own world through the hop the shell's
// transport makes (a cancelable event to the script world, an event back),
// which shows what that hop costs apart from the shell's own work.
//
// With --extension DIR it loads the call-path prototype from DIR
// (call_extension.cpp) and times, from the page's own world, the same echo,
// 3,000 at once, and 10 MB of bytes each way through it.
//
// With --durable-sink FILE a POST of the page to floor-sink://save/ saves its
// body as FILE durably (durable_save.h) before it is answered: the engine's
// own way of handing bytes out of the page, and the save, with nothing else.
//
//   minimal_window URL [--echo | --extension DIR | --durable-sink FILE]

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstring>
#include <string>
#include <string_view>

#include "durable_save.h"

namespace {

constexpr const char* kWorld = "floor";

// Runs once the page has loaded, in the floor's world.
constexpr const char* kEchoLoop = R"js(
(async () => {
  const echo = window.webkit.messageHandlers.echo;
  const calls = 3000;
  const time = async (body) => { const t0 = performance.now(); await body(); return performance.now() - t0; };
  const best = async (n, body) => { let b = Infinity; for (let i = 0; i < n; ++i) b = Math.min(b, await time(body)); return b; };
  const message = JSON.stringify(['bench_echo', '{"path":"/tmp"}', 0]);
  const sequentialMs = await best(3, async () => { for (let i = 0; i < calls; ++i) await echo.postMessage(message); });
  const concurrentMs = await best(3, () => Promise.all(Array.from({ length: calls }, () => echo.postMessage(message))));
  await fetch('/report', { method: 'POST', body: JSON.stringify({
    rawPerSec: calls / sequentialMs * 1000, rawConcurrentPerSec: calls / concurrentMs * 1000 }) });
  // The hop, as the shell's call world does it.
  window.addEventListener('floor:call', (event) => {
    const detail = event.detail;
    const cut = detail.indexOf('\n');
    event.preventDefault();
    echo.postMessage(detail.slice(cut + 1)).then((text) =>
      window.dispatchEvent(new CustomEvent('floor:answer', { detail: detail.slice(0, cut) + '\n' + text })));
  });
  window.dispatchEvent(new CustomEvent('floor:start'));
})();
)js";

// The page's side of the hop, in the page's own world.
constexpr const char* kHopLoop = R"js(
window.addEventListener('floor:start', async () => {
  const waiting = new Map();
  let next = 1;
  window.addEventListener('floor:answer', (event) => {
    const cut = event.detail.indexOf('\n');
    const id = event.detail.slice(0, cut);
    waiting.get(id)(event.detail.slice(cut + 1));
    waiting.delete(id);
  });
  const call = (json) => new Promise((resolve) => {
    const id = String(next++);
    waiting.set(id, resolve);
    window.dispatchEvent(new CustomEvent('floor:call', { detail: id + '\n' + json, cancelable: true }));
  });
  const calls = 3000;
  const time = async (body) => { const t0 = performance.now(); await body(); return performance.now() - t0; };
  const best = async (n, body) => { let b = Infinity; for (let i = 0; i < n; ++i) b = Math.min(b, await time(body)); return b; };
  const ms = await best(3, async () => { for (let i = 0; i < calls; ++i) JSON.parse(await call(JSON.stringify({ path: '/tmp' }))); });
  await fetch('/report', { method: 'POST', body: JSON.stringify({ hopPerSec: calls / ms * 1000 }) });
});
)js";

// Runs in the page's own world, which the extension gave __zorvaSend.
constexpr const char* kExtensionLoop = R"js(
(async () => {
  const send = (name, body) => new Promise((resolve) => __zorvaSend(name, body, resolve));
  const calls = 3000;
  const time = async (body) => { const t0 = performance.now(); await body(); return performance.now() - t0; };
  const best = async (n, body) => { let b = Infinity; for (let i = 0; i < n; ++i) b = Math.min(b, await time(body)); return b; };
  const message = JSON.stringify(['bench_echo', '{"path":"/tmp"}', 0]);
  const sequentialMs = await best(3, async () => { for (let i = 0; i < calls; ++i) await send('echo', message); });
  const concurrentMs = await best(3, () => Promise.all(Array.from({ length: calls }, () => send('echo', message))));
  const up = new Uint8Array(10000000).map((_, i) => (i * 31) & 255);
  const upMs = await best(5, () => send('sink', up));
  const downMs = await best(5, async () => { const b = await send('down', ''); if (b.byteLength !== 10000000) throw 'size'; });
  const fetchMs = await best(5, async () => { const b = await (await fetch('/ten.bin')).arrayBuffer(); if (b.byteLength !== 10000000) throw 'size'; });
  await fetch('/report', { method: 'POST', body: JSON.stringify({
    extPerSec: calls / sequentialMs * 1000, extConcurrentPerSec: calls / concurrentMs * 1000, upMs, downMs, fetchMs }) });
})().catch((error) => fetch('/report', { method: 'POST', body: JSON.stringify({ error: String(error) }) }));
)js";

// The UI side of the prototype: every message names the frame that sent it
// (its id and URI, from the extension); "echo" answers its text, "sink"
// null, "down" 10 MB of bytes.
gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, GVariant* ten_mb) {
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(tsv)"))) return FALSE;
  guint64 frame = 0;
  const char* uri = nullptr;
  GVariant* body = nullptr;
  g_variant_get(parameters, "(t&sv)", &frame, &uri, &body);
  const std::string_view name = webkit_user_message_get_name(message);
  GVariant* answer = name == "down"   ? g_variant_ref(ten_mb)
                     : name == "sink" ? g_variant_ref_sink(g_variant_new_string("null"))
                                      : g_variant_ref(body);
  webkit_user_message_send_reply(message, webkit_user_message_new(webkit_user_message_get_name(message), answer));
  g_variant_unref(answer);
  g_variant_unref(body);
  return TRUE;
}

constexpr const char* kSinkScheme = "floor-sink";

// The whole body, then the save; an empty answer, 200 once saved, else 500.
void on_sink_request(WebKitURISchemeRequest* request, gpointer target) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const goffset length = headers ? soup_message_headers_get_content_length(headers) : 0;
  std::string bytes;
  if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
    std::size_t room = length > 0 ? static_cast<std::size_t>(length) : 1 << 20;
    for (;;) {
      gsize got = 0;
      const std::size_t had = bytes.size();
      bytes.resize_and_overwrite(had + room, [&](char* data, std::size_t) {
        g_input_stream_read_all(body, data + had, room, &got, nullptr, nullptr);
        return had + got;
      });
      if (got < room) break;
      room = bytes.size();  // longer than it said: grow by doubling
    }
    g_object_unref(body);
  }
  const bool saved = zorva::bench::save_durably(static_cast<const char*>(target), {bytes});
  GInputStream* empty = g_memory_input_stream_new();
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(empty, 0);
  webkit_uri_scheme_response_set_status(response, saved ? 200 : 500, nullptr);
  SoupMessageHeaders* answer = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  soup_message_headers_append(answer, "Access-Control-Allow-Origin", origin ? origin : "*");
  webkit_uri_scheme_response_set_http_headers(response, answer);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(empty);
}

gboolean on_echo(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  webkit_script_message_reply_return_value(reply, message);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const bool echo = argc > 2 && std::strcmp(argv[2], "--echo") == 0;
  const char* extension = argc > 3 && std::strcmp(argv[2], "--extension") == 0 ? argv[3] : nullptr;
  char* durable_target = argc > 3 && std::strcmp(argv[2], "--durable-sink") == 0 ? argv[3] : nullptr;
  gtk_init();
  if (durable_target) {
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, kSinkScheme, on_sink_request, durable_target, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kSinkScheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, kSinkScheme);
  }
  WebKitUserContentManager* scripts = webkit_user_content_manager_new();
  if (extension) {
    // The web process is sandboxed: the folder must be in its view of the files.
    webkit_web_context_add_path_to_sandbox(webkit_web_context_get_default(), extension, TRUE);
    g_signal_connect(webkit_web_context_get_default(), "initialize-web-process-extensions",
                     G_CALLBACK(+[](WebKitWebContext* context, const char* folder) {
                       webkit_web_context_set_web_process_extensions_directory(context, folder);
                     }),
                     const_cast<char*>(extension));
    WebKitUserScript* loop = webkit_user_script_new(kExtensionLoop, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
    webkit_user_content_manager_add_script(scripts, loop);
    webkit_user_script_unref(loop);
  }
  if (echo) {
    webkit_user_content_manager_register_script_message_handler_with_reply(scripts, "echo", kWorld);
    g_signal_connect(scripts, "script-message-with-reply-received::echo", G_CALLBACK(on_echo), nullptr);
    WebKitUserScript* loop =
        webkit_user_script_new_for_world(kEchoLoop, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, kWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(scripts, loop);
    webkit_user_script_unref(loop);
    WebKitUserScript* hop = webkit_user_script_new(kHopLoop, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(scripts, hop);
    webkit_user_script_unref(hop);
  }
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", scripts, nullptr));
  if (extension) {
    std::string bytes(10 * 1000 * 1000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
    GBytes* content = g_bytes_new(bytes.data(), bytes.size());
    GVariant* ten_mb = g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, content, TRUE));
    g_bytes_unref(content);
    g_signal_connect(view, "user-message-received", G_CALLBACK(on_user_message), ten_mb);
  }
  GtkWidget* window = gtk_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), 1400, 900);  // as the app's main window
  gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_signal_connect_swapped(window, "destroy", G_CALLBACK(g_main_loop_quit), loop);
  webkit_web_view_load_uri(view, argv[1]);
  gtk_window_present(GTK_WINDOW(window));
  g_main_loop_run(loop);
  return 0;
}
