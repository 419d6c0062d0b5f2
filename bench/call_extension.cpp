// The web-process call path reduced to the engine's part, as a floor for the
// product's own (src/shell/gtk/web_process/calls_extension.cpp), and with
// bytes, which the product's small calls do not carry: a web-process
// extension that gives each frame's page world a native function, `__zorvaSend(name, body, resolve)`, which sends the call to the
// UI process as a user message of the page and hands the reply to `resolve`.
// The extension, not a page script, says which frame called: each message
// carries the frame's id and its URI as the web process knows them.
//
// A body that is a typed array travels as a GVariant byte array ("ay"), a
// string as a string ("s"); a byte answer comes back as an ArrayBuffer,
// copied once into the engine's own heap (it refuses buffers over memory it
// did not allocate). Loaded by minimal_window --extension; never part of the
// product.

#include <webkit/webkit-web-process-extension.h>

#include <cstring>

namespace {

struct FrameCaller {
  WebKitWebPage* page;  // lives as long as its frames
  WebKitFrame* frame;   // held
};

void free_caller(gpointer data) {
  auto* caller = static_cast<FrameCaller*>(data);
  g_object_unref(caller->frame);
  delete caller;
}

void on_reply(GObject* page, GAsyncResult* result, gpointer data) {
  JSCValue* resolve = static_cast<JSCValue*>(data);
  GError* error = nullptr;
  WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, &error);
  if (!reply) {
    g_object_unref(jsc_value_function_call(resolve, G_TYPE_STRING, error->message, G_TYPE_NONE));
    g_error_free(error);
    g_object_unref(resolve);
    return;
  }
  GVariant* answer = webkit_user_message_get_parameters(reply);
  if (answer && g_variant_is_of_type(answer, G_VARIANT_TYPE_BYTESTRING)) {
    // The engine keeps array buffers in its own guarded heap: the reply's
    // bytes are copied once into one made there.
    gsize size = 0;
    const void* content = g_variant_get_fixed_array(answer, &size, 1);
    JSCContext* context = jsc_value_get_context(resolve);
    JSCValue* make = jsc_context_evaluate(context, "(n) => new ArrayBuffer(n)", -1);
    JSCValue* buffer = jsc_value_function_call(make, G_TYPE_UINT64, static_cast<guint64>(size), G_TYPE_NONE);
    g_object_unref(make);
    if (size) std::memcpy(jsc_value_array_buffer_get_data(buffer, nullptr), content, size);
    JSCValue* ignored = jsc_value_function_call(resolve, JSC_TYPE_VALUE, buffer, G_TYPE_NONE);
    g_object_unref(ignored);
    g_object_unref(buffer);
  } else {
    JSCValue* ignored = jsc_value_function_call(
        resolve, G_TYPE_STRING, answer ? g_variant_get_string(answer, nullptr) : "null", G_TYPE_NONE);
    g_object_unref(ignored);
  }
  g_object_unref(reply);
  g_object_unref(resolve);
}

void send(const char* name, JSCValue* body, JSCValue* resolve, FrameCaller* caller) {
  GVariant* content;
  if (jsc_value_is_typed_array(body)) {
    gsize size = 0;
    const void* bytes = jsc_value_typed_array_get_data(body, &size);
    content = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes, size, 1);
  } else {
    content = g_variant_new_take_string(jsc_value_to_string(body));
  }
  GVariant* parameters = g_variant_new("(tsv)", webkit_frame_get_id(caller->frame),
                                       webkit_frame_get_uri(caller->frame), content);
  webkit_web_page_send_message_to_view(caller->page, webkit_user_message_new(name, parameters), nullptr, on_reply,
                                       g_object_ref(resolve));
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  auto* caller = new FrameCaller{page, WEBKIT_FRAME(g_object_ref(frame))};
  JSCValue* function = jsc_value_new_function(context, "__zorvaSend", G_CALLBACK(send), caller, free_caller,
                                              G_TYPE_NONE, 3, G_TYPE_STRING, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
  jsc_context_set_value(context, "__zorvaSend", function);
  g_object_unref(function);
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_process_extension_initialize(WebKitWebProcessExtension*) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}
