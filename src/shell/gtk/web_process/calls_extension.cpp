// The web-process half of the call transport for small calls, a module the
// engine loads into every page's process. It gives each frame's page world
// one native function, `__zorvaCall(text, answer)`, which the page's
// transport (page/transport.js) takes for itself at document start. The call
// goes to the shell as a message of the page (its window's view gets it) and
// the reply comes back to `answer(text)`, or `answer(undefined, error)` when
// there is none: no DOM event and no second script world on the way.
//
// The message is "<origin>\n<text>", as bytes. The origin is the frame's
// document's, read when the engine gives that document its page world, in a
// script world of this module's own that page scripts can neither reach nor
// change (a srcdoc frame is its parent's origin, a sandboxed or data: frame
// is "null"), and kept with that document's function: a function a script
// took from a frame before it went to another document still speaks for the
// document it came from.
//
// This module runs in the engine's process: it holds no state beyond the
// functions it made, and trusts nothing the page passes but its text.

#include <webkit/webkit-web-process-extension.h>

#include <cstring>
#include <string>

#include "shell/gtk/web_process/call_message.h"

namespace {

using zorva::shell::gtk::kCallFunction;
using zorva::shell::gtk::kCallMessage;

WebKitWebProcessExtension* extension = nullptr;
WebKitScriptWorld* own_world = nullptr;  // where the origin is read

// What one document's function knows: its page, by id (the page may go
// first), and its origin.
struct Caller {
  guint64 page_id;
  std::string origin;
};

void answer_with_error(JSCValue* answer, const char* error) {
  JSCValue* undefined = jsc_value_new_undefined(jsc_value_get_context(answer));
  g_object_unref(jsc_value_function_call(answer, JSC_TYPE_VALUE, undefined, G_TYPE_STRING, error, G_TYPE_NONE));
  g_object_unref(undefined);
}

void on_reply(GObject* page, GAsyncResult* result, gpointer data) {
  JSCValue* answer = static_cast<JSCValue*>(data);
  GError* error = nullptr;
  WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, &error);
  GVariant* text = reply ? webkit_user_message_get_parameters(reply) : nullptr;
  if (text && g_variant_is_of_type(text, G_VARIANT_TYPE_BYTESTRING)) {
    GBytes* bytes = g_variant_get_data_as_bytes(text);
    JSCValue* string = jsc_value_new_string_from_bytes(jsc_value_get_context(answer), bytes);
    g_bytes_unref(bytes);
    g_object_unref(jsc_value_function_call(answer, JSC_TYPE_VALUE, string, G_TYPE_NONE));
    g_object_unref(string);
  } else {
    answer_with_error(answer, error ? error->message : "the call was not answered");
  }
  if (error) g_error_free(error);
  if (reply) g_object_unref(reply);
  g_object_unref(answer);
}

void call(JSCValue* text, JSCValue* answer, Caller* caller) {
  if (!jsc_value_is_function(answer)) return;
  WebKitWebPage* page = webkit_web_process_extension_get_page(extension, caller->page_id);
  if (!page || !jsc_value_is_string(text))
    return answer_with_error(answer, page ? "a call is text" : "the page has gone");
  // As UTF-8 bytes, whole: a NUL in the text must not cut it short.
  GBytes* bytes = jsc_value_to_string_as_bytes(text);
  gsize size = 0;
  const void* data = g_bytes_get_data(bytes, &size);
  const gsize length = caller->origin.size() + 1 + size;
  auto* message = static_cast<char*>(g_malloc(length));
  std::memcpy(message, caller->origin.data(), caller->origin.size());
  message[caller->origin.size()] = '\n';
  if (size) std::memcpy(message + caller->origin.size() + 1, data, size);
  g_bytes_unref(bytes);
  GBytes* body = g_bytes_new_take(message, length);
  GVariant* parameters = g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, body, TRUE);
  g_bytes_unref(body);
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(kCallMessage, parameters), nullptr, on_reply,
                                       g_object_ref(answer));
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  JSCContext* own = webkit_frame_get_js_context_for_script_world(frame, own_world);
  JSCValue* origin = jsc_context_get_value(own, "origin");
  char* text = jsc_value_is_string(origin) ? jsc_value_to_string(origin) : nullptr;
  g_object_unref(origin);
  g_object_unref(own);
  if (!text) return;  // no document origin to speak for: no calls from this frame
  auto* caller = new Caller{webkit_web_page_get_id(page), text};
  g_free(text);
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* function = jsc_value_new_function(
      context, kCallFunction, G_CALLBACK(call), caller, [](gpointer data) { delete static_cast<Caller*>(data); },
      G_TYPE_NONE, 2, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
  jsc_context_set_value(context, kCallFunction, function);
  g_object_unref(function);
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_process_extension_initialize(WebKitWebProcessExtension* loaded) {
  extension = loaded;
  own_world = webkit_script_world_new();
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}
