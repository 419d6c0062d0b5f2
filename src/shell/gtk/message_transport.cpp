/*
 * Carries page calls from WebKit user messages to the endpoint and sends the answers back as
 * replies. load_module arranges what a context's web processes are given as they start, and attach
 * ties a view and its window label to on_message. From there handle copies out the bytes, marks
 * the text if the top document is not local, and passes it to endpoint_ with a callback. An answer
 * ready at once is sent directly, a later one through the main thread.
 */
#include "shell/gtk/message_transport.h"

#include "shell/linux/glib_ptr.h"
#include "shell/transport/top_document.h"
#include "shell/linux/main_thread.h"

namespace zorva::shell::gtk {

using namespace linux;  // the GLib layer this backend builds on

// The user data of one attached view's signal. The pointer is not owning, so the transport must
// outlive the connection.
struct MessageTransport::Window {
  MessageTransport* transport;
  std::string label;
};

namespace {

std::string base64(std::string_view bytes) {
  return TextPtr(g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size())).get();
}

void repeat(std::chrono::milliseconds period, std::function<bool()> tick) {
  using Tick = std::function<bool()>;
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(period.count()),
      [](gpointer data) {
        // Starts as true so that a tick which gives no result ends the timer instead of running
        // again; a tick returns true once it has finished.
        bool done = true;
        guarded([&] { done = (*static_cast<Tick*>(data))(); });
        return done ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
      },
      hand_over(std::make_unique<Tick>(std::move(tick))), destroy_handed<Tick>);
}

// The reply's bytes are the text's own, handed over, not copied.
void send(WebKitUserMessage* message, std::string text) {
  // On the heap because the GBytes points into this string: a short text lies inside the string
  // object itself, so the object must stay put until the free function deletes it.
  auto* held = new std::string(std::move(text));
  const GLibPtr<GBytes, g_bytes_unref> bytes(g_bytes_new_with_free_func(
      held->data(), held->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, held));
  // TRUE tells GLib that the data is in normal form and needs no check, which holds for any run of
  // bytes read as a bytestring.
  webkit_user_message_send_reply(
      message,
      webkit_user_message_new(kCallMessage, g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, bytes.get(), TRUE)));
}

}  // namespace

MessageTransport::MessageTransport(Router& router, const calls::PageSessions& sessions,
                                   transport::AnswerParking* parking)
    : router_(router), endpoint_(router, sessions, parking, {.base64 = base64, .repeat = repeat}) {}

void MessageTransport::load_module(WebKitWebContext* context, const std::string& folder, const LocalOrigins& local) {
  if (folder.empty()) return;
  // The web process is sandboxed: a folder outside the system's own must be
  // in its view of the files.
  if (!folder.starts_with("/usr/")) webkit_web_context_add_path_to_sandbox(context, folder.c_str(), TRUE);
  // Copies, since the signal fires after load_module has returned and its reference parameters may
  // be gone.
  struct Module {
    std::string folder;
    LocalOrigins local;
  };
  g_signal_connect_data(
      context, "initialize-web-process-extensions", G_CALLBACK(+[](WebKitWebContext* context, const Module* module) {
        webkit_web_context_set_web_process_extensions_directory(context, module->folder.c_str());
        GVariantBuilder schemes;
        g_variant_builder_init(&schemes, G_VARIANT_TYPE("as"));
        for (const std::string& scheme : module->local.custom_schemes)
          g_variant_builder_add(&schemes, "s", scheme.c_str());
        // The order is content scheme, start origin, then the array of custom schemes, empty if
        // there are none. "as" consumes the builder, so it needs no clearing.
        webkit_web_context_set_web_process_extensions_initialization_user_data(
            context, g_variant_new("(ssas)", module->local.content_scheme.c_str(), module->local.start_origin.c_str(),
                                   &schemes));
      }),
      hand_over(std::make_unique<Module>(Module{folder, local})), destroy_handed_closure<Module>, GConnectFlags(0));
}

void MessageTransport::attach(WebKitWebView* view, const std::string& label) {
  g_signal_connect_data(view, "user-message-received", G_CALLBACK(on_message),
                        hand_over(std::make_unique<Window>(Window{this, label})), destroy_handed_closure<Window>,
                        GConnectFlags(0));
}

gboolean MessageTransport::on_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
  // FALSE leaves messages of other names to other handlers.
  if (std::string_view(webkit_user_message_get_name(message)) != kCallMessage) return FALSE;
  auto* window = static_cast<Window*>(data);
  guarded([&] { window->transport->handle(view, window->label, message); });
  return TRUE;
}

void MessageTransport::handle(WebKitWebView* view, const std::string& label, WebKitUserMessage* message) {
  std::string text;
  // A missing body or one of another type leaves the text empty, and the endpoint still receives
  // it.
  if (GVariant* body = webkit_user_message_get_parameters(message);
      body && g_variant_is_of_type(body, G_VARIANT_TYPE_BYTESTRING)) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_variant_get_fixed_array(body, &size, 1));
    // The module sends no more; a process that does is not read.
    if (size > kMostCallMessage) return send(message, "e\"a call message is too large\"");
    text.assign(data, size);
  }
  // Under a top document of another origin no frame speaks for the app: its
  // calls are a foreign page's.
  if (!transport::is_local_top(router_.access(), webkit_web_view_get_uri(view))) transport::speak_as_foreign(text);
  // The engine takes replies on the main thread only.
  auto reply_later = [message = std::shared_ptr<WebKitUserMessage>(WEBKIT_USER_MESSAGE(g_object_ref(message)),
                                                                   g_object_unref)](std::string text) {
    // The callback holds its own reference to the message, so a reply can still be sent after the
    // signal handler has returned.
    on_main_thread([message, text = std::move(text)]() mutable { send(message.get(), std::move(text)); });
  };
  // No value here means that the answer comes through reply_later.
  if (auto now = endpoint_.receive(label, std::move(text), std::move(reply_later))) send(message, std::move(*now));
}

}  // namespace zorva::shell::gtk
