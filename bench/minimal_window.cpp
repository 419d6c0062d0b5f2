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
//   minimal_window URL [--echo]

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstring>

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

gboolean on_echo(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  webkit_script_message_reply_return_value(reply, message);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const bool echo = argc > 2 && std::strcmp(argv[2], "--echo") == 0;
  gtk_init();
  WebKitUserContentManager* scripts = webkit_user_content_manager_new();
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
