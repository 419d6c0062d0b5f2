// The web-process half of the call transport for small calls, a module the
// engine loads into every page's process. It gives each frame of the app's
// own one native function in its page world, `__zorvaCall(text, answer)`,
// which the page's transport (page_scripts/transport.js) takes for itself at
// document start. The call goes to the shell as a message of the page (its
// window's view gets it) and the reply comes back to `answer(text)` (or
// `answer(kind, undefined, buffer)` for bytes), or `answer(undefined, error)`
// when there is none: no DOM event and no second script world on the way.
//
// A frame is the app's own when its document's origin and that of every
// document above it, up to the top, are local (the shell's rules, handed
// over when the process starts). Those are read when the engine gives that
// document its page world, in a script world of this module's own that page
// scripts can neither reach nor change (a srcdoc frame is its parent's
// origin, a sandboxed or data: frame is "null"), and kept with that
// document's function: a function a script took from a frame before it went
// to another document still speaks for the document it came from. Any other
// frame gets no function. Its calls can only go by fetch, and those never
// leave this process: the function carries this process's pass
// (call_pass.h), which the page's transport puts in every fetch call's
// address, and a request to the call scheme without it, or under a foreign
// top document, is cancelled here, before its body is handed on (see
// on_send_request). The shell still decides every caller by its origin.
//
// The message is "<origin>\n<text>", as bytes, at most kMostCallMessage.
//
// This module runs in the engine's process: it holds no state beyond the
// shell's rules and the functions it made, and trusts nothing the page passes
// but its text.

#include <webkit/webkit-web-process-extension.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "shell/page_origins.h"
#include "common/random.h"
#include "shell/gtk/web_process/call_message.h"
#include "shell/gtk/web_process/call_pass.h"
#include "shell/linux/glib_ptr.h"

namespace {

using zorva::shell::PageOrigins;
using zorva::shell::gtk::kCallFunction;
using zorva::shell::gtk::kCallMessage;
using zorva::shell::gtk::kCallPassProperty;
using zorva::shell::gtk::kMostCallMessage;
using zorva::shell::gtk::kTransportSchemePrefix;
using zorva::shell::gtk::without_call_pass;
using namespace zorva::shell::linux;  // the GLib owners

WebKitWebProcessExtension* extension = nullptr;
WebKitScriptWorld* own_world = nullptr;  // where origins are read
// Which origins are the app's own, as the shell has them; unset when the
// shell gave none, and then every frame gets its function and the shell
// alone decides, as it always does as well.
std::optional<PageOrigins> local;
// This process's pass for fetch calls; empty when none could be made, and
// then no fetch call leaves (a call by message still does).
std::string pass;

bool is_local(std::string_view origin) { return local && zorva::shell::is_local_origin(*local, origin); }

// What the engine says of the frame, in this module's own world: its
// document's origin and those above it, up to the top, one a line.
std::string origins_of(WebKitFrame* frame) {
  const GObjectPtr<JSCContext> own(webkit_frame_get_js_context_for_script_world(frame, own_world));
  const GObjectPtr<JSCValue> value(jsc_context_evaluate(
      own.get(), "[self.origin, ...(location.ancestorOrigins ? Array.from(location.ancestorOrigins) : [])].join('\\n')",
      -1));
  const TextPtr text(value && jsc_value_is_string(value.get()) ? jsc_value_to_string(value.get()) : nullptr);
  return text ? text.get() : "";
}

// Whether every document from the frame's up to the top is local.
bool all_local(std::string_view origins) {
  for (std::size_t start = 0;;) {
    const std::size_t end = origins.find('\n', start);
    if (!is_local(origins.substr(start, end - start))) return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// What one document's function knows: its page, by id (the page may go
// first), and its origin.
struct Caller {
  guint64 page_id;
  std::string origin;
};

void answer_with_error(JSCValue* answer, const char* error) {
  const GObjectPtr<JSCValue> undefined(jsc_value_new_undefined(jsc_value_get_context(answer)));
  GObjectPtr<JSCValue>(
      jsc_value_function_call(answer, JSC_TYPE_VALUE, undefined.get(), G_TYPE_STRING, error, G_TYPE_NONE));
}

// A reply of bytes as they are (kind B or L, transport/protocol.h) reaches
// the page as `answer(kind, undefined, buffer)`. The engine keeps array
// buffers in a heap of its own, so the bytes are copied once into one made
// there; no text is made of them.
void answer_with_bytes(JSCValue* answer, char kind, const char* bytes, gsize size) {
  JSCContext* context = jsc_value_get_context(answer);
  // The engine's own constructor, whatever the page did to its globals.
  const GObjectPtr<JSCValue> array(jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, size));
  void* room = array ? jsc_value_typed_array_get_data(array.get(), nullptr) : nullptr;
  if (!array || (!room && size)) return answer_with_error(answer, "no room for the answer's bytes");
  if (size) std::memcpy(room, bytes, size);
  const GObjectPtr<JSCValue> buffer(jsc_value_typed_array_get_buffer(array.get()));
  const char letter[2] = {kind, '\0'};
  const GObjectPtr<JSCValue> undefined(jsc_value_new_undefined(context));
  GObjectPtr<JSCValue>(jsc_value_function_call(answer, G_TYPE_STRING, letter, JSC_TYPE_VALUE, undefined.get(),
                                               JSC_TYPE_VALUE, buffer.get(), G_TYPE_NONE));
}

void on_reply(GObject* page, GAsyncResult* result, gpointer data) {
  const GObjectPtr<JSCValue> answer(static_cast<JSCValue*>(data));  // the reference call() took
  ErrorPtr error;
  const GObjectPtr<WebKitUserMessage> reply(
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, out(error)));
  GVariant* text = reply ? webkit_user_message_get_parameters(reply.get()) : nullptr;
  if (text && g_variant_is_of_type(text, G_VARIANT_TYPE_BYTESTRING)) {
    gsize size = 0;
    const auto* content = static_cast<const char*>(g_variant_get_fixed_array(text, &size, 1));
    if (size > 0 && (content[0] == 'B' || content[0] == 'L'))
      return answer_with_bytes(answer.get(), content[0], content + 1, size - 1);
    const BytesPtr bytes(g_variant_get_data_as_bytes(text));
    const GObjectPtr<JSCValue> string(
        jsc_value_new_string_from_bytes(jsc_value_get_context(answer.get()), bytes.get()));
    GObjectPtr<JSCValue>(jsc_value_function_call(answer.get(), JSC_TYPE_VALUE, string.get(), G_TYPE_NONE));
  } else {
    answer_with_error(answer.get(), error ? error->message : "the call was not answered");
  }
}

void call(JSCValue* text, JSCValue* answer, Caller* caller) {
  if (!jsc_value_is_function(answer)) return;
  WebKitWebPage* page = webkit_web_process_extension_get_page(extension, caller->page_id);
  if (!page || !jsc_value_is_string(text))
    return answer_with_error(answer, page ? "a call is text" : "the page has gone");
  // As UTF-8 bytes, whole: a NUL in the text must not cut it short.
  const BytesPtr bytes(jsc_value_to_string_as_bytes(text));
  gsize size = 0;
  const void* data = g_bytes_get_data(bytes.get(), &size);
  if (size > kMostCallMessage - caller->origin.size() - 1)
    return answer_with_error(answer, "a call message is too large: a large call goes by fetch");
  const gsize length = caller->origin.size() + 1 + size;
  auto* message = static_cast<char*>(g_malloc(length));
  std::memcpy(message, caller->origin.data(), caller->origin.size());
  message[caller->origin.size()] = '\n';
  if (size) std::memcpy(message + caller->origin.size() + 1, data, size);
  const BytesPtr body(g_bytes_new_take(message, length));
  GVariant* parameters = g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, body.get(), TRUE);
  // The message takes the floating parameters; on_reply takes back the answer's reference.
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(kCallMessage, parameters), nullptr, on_reply,
                                       retain(answer).release());
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  const std::string origins = origins_of(frame);
  if (origins.empty()) return;  // no document origin to speak for: no calls from this frame
  if (local && !all_local(origins)) return;
  auto* caller = new Caller{webkit_web_page_get_id(page), origins.substr(0, origins.find('\n'))};
  const GObjectPtr<JSCContext> context(webkit_frame_get_js_context_for_script_world(frame, world));
  const GObjectPtr<JSCValue> function(jsc_value_new_function(
      context.get(), kCallFunction, G_CALLBACK(call), caller, [](gpointer data) { delete static_cast<Caller*>(data); },
      G_TYPE_NONE, 2, JSC_TYPE_VALUE, JSC_TYPE_VALUE));
  if (!pass.empty()) {
    const GObjectPtr<JSCValue> value(jsc_value_new_string(context.get(), pass.c_str()));
    jsc_value_object_set_property(function.get(), kCallPassProperty, value.get());
  }
  jsc_context_set_value(context.get(), kCallFunction, function.get());
}

// The origin of the page's top document, scheme://host[:port] (a default
// port left out, as the engine writes an origin); empty when it has none.
std::string top_origin(WebKitWebPage* page) {
  const char* address = webkit_web_page_get_uri(page);
  const GLibPtr<GUri, g_uri_unref> uri(address ? g_uri_parse(address, G_URI_FLAGS_SCHEME_NORMALIZE, nullptr) : nullptr);
  if (!uri) return {};
  std::string origin;
  if (const char* host = g_uri_get_host(uri.get()); host && *host) {
    origin = std::string(g_uri_get_scheme(uri.get())) + "://" +
             (std::strchr(host, ':') ? "[" + std::string(host) + "]" : host);
    if (g_uri_get_port(uri.get()) > 0) origin += ":" + std::to_string(g_uri_get_port(uri.get()));
  }
  return origin;
}

// Every request of the page's documents before it leaves this process; TRUE
// cancels it. The engine tells this hook neither the frame nor the method
// nor a header of a request to the call scheme: the pass in its address is
// what shows that a frame speaking for the app made it.
gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
  const std::string_view uri = webkit_uri_request_get_uri(request);
  if (!uri.starts_with(kTransportSchemePrefix)) return FALSE;
  if (uri.size() > kMostCallMessage) return TRUE;
  const std::optional<std::string> sent = without_call_pass(uri, pass);
  // A foreign frame's call (no pass), and every call under a top document of
  // another origin, where no frame speaks for the app, end here: nothing
  // they carry, a name or a body of any size, reaches the shell.
  if (local && (!sent || !is_local(top_origin(page)))) return TRUE;
  if (sent) webkit_uri_request_set_uri(request, sent->c_str());
  return FALSE;
}

void on_page_created(WebKitWebProcessExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
}

}  // namespace

// `data` is the shell's rules for local origins: (content scheme, start
// origin, custom schemes).
extern "C" G_MODULE_EXPORT void webkit_web_process_extension_initialize_with_user_data(
    WebKitWebProcessExtension* loaded, const GVariant* data) {
  extension = loaded;
  own_world = webkit_script_world_new();
  if (auto made = zorva::random_hex(16))
    pass = std::move(*made);
  else
    std::fprintf(stderr, "ZORVA Workspace: no pass for fetch calls (%s): large calls will fail\n",
                 made.error().text.c_str());
  auto* rules = const_cast<GVariant*>(data);
  if (rules && g_variant_is_of_type(rules, G_VARIANT_TYPE("(ssas)"))) {
    const char *scheme = nullptr, *start = nullptr;
    GVariantIter* listed = nullptr;
    g_variant_get(rules, "(&s&sas)", &scheme, &start, &listed);
    const GLibPtr<GVariantIter, g_variant_iter_free> schemes(listed);
    local = PageOrigins{scheme, start, {}};
    const char* custom = nullptr;
    while (g_variant_iter_next(schemes.get(), "&s", &custom)) local->custom_schemes.emplace_back(custom);
  }
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
  g_signal_connect(loaded, "page-created", G_CALLBACK(on_page_created), nullptr);
}
