#include "shell/gtk/message_transport.h"

#include "shell/linux/glib_ptr.h"
#include "shell/linux/main_thread.h"
#include "shell/page_script.h"

namespace zorva::shell::gtk {

using namespace linux_desktop;  // the GLib layer this backend builds on

struct MessageTransport::Window {
  MessageTransport* transport;
  std::string label;
};

namespace {

// The reply's text: a kind letter, then the body.
//   j  success, JSON            e  failure, JSON
//   b  success, bytes (base64)  l  success, a byte list (base64)
//   p  success, parked on the bulk server: JSON {url, list}
std::string reply_text(const ipc::Answer& answer, bool parked) {
  if (parked) return "p" + answer.body;
  if (!answer.ok) return "e" + answer.body;
  switch (answer.form) {
    case ipc::Answer::Form::raw_bytes:
    case ipc::Answer::Form::byte_list: {
      const GLibPtr<gchar, g_free> encoded(
          g_base64_encode(reinterpret_cast<const guchar*>(answer.body.data()), answer.body.size()));
      return (answer.form == ipc::Answer::Form::raw_bytes ? "b" : "l") + std::string(encoded.get());
    }
    case ipc::Answer::Form::json: break;
  }
  return "j" + answer.body;
}

struct Pending {
  GLibPtr<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply;
  GObjectPtr<JSCContext> context;
  std::string text;
};

void send(Pending& pending) {
  const GObjectPtr<JSCValue> value(jsc_value_new_string_from_bytes(
      pending.context.get(),
      GLibPtr<GBytes, g_bytes_unref>(g_bytes_new(pending.text.data(), pending.text.size())).get()));
  webkit_script_message_reply_return_value(pending.reply.get(), value.get());
}

}  // namespace

void MessageTransport::attach(WebKitUserContentManager* scripts, const std::string& label) {
  const GLibPtr<WebKitUserScript, webkit_user_script_unref> world(
      webkit_user_script_new_for_world(std::string(kCallWorldScript).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kCallWorld, nullptr, nullptr));
  webkit_user_content_manager_add_script(scripts, world.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(scripts, kCallHandler, kCallWorld);
  const std::string signal = std::string("script-message-with-reply-received::") + kCallHandler;
  g_signal_connect_data(
      scripts, signal.c_str(), G_CALLBACK(on_message), new Window{this, label},
      [](gpointer window, GClosure*) { delete static_cast<Window*>(window); }, GConnectFlags(0));
}

gboolean MessageTransport::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                      gpointer data) {
  auto* window = static_cast<Window*>(data);
  guarded([&] { window->transport->handle(window->label, message, reply); });
  return TRUE;
}

void MessageTransport::handle(const std::string& label, JSCValue* message, WebKitScriptMessageReply* reply) {
  auto pending = std::make_shared<Pending>(Pending{
      GLibPtr<WebKitScriptMessageReply, webkit_script_message_reply_unref>(webkit_script_message_reply_ref(reply)),
      retain(jsc_value_get_context(message)),
      {}});
  // "<origin>\n<command>\n<JSON arguments>", from the call world only.
  std::string text;
  if (jsc_value_is_string(message)) {
    const GLibPtr<GBytes, g_bytes_unref> bytes(jsc_value_to_string_as_bytes(message));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    text.assign(data, size);
  }
  const std::size_t first = text.find('\n');
  const std::size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
  if (second == std::string::npos) {
    pending->text = "e\"not a page call\"";
    return send(*pending);
  }
  ipc::Call call;
  call.origin = text.substr(0, first);
  call.name = text.substr(first + 1, second - first - 1);
  call.webview_label = label;
  call.payload.kind = ipc::Payload::Kind::json;
  call.payload.data.reserve(text.size() - second + 64);  // the JSON reader's padding
  call.payload.data.assign(text, second + 1);
  call.responder = ipc::Responder(
      [pending, origin = call.origin, webview = call.webview_label, bulk = bulk_](ipc::Answer answer) mutable {
        const bool parked = park_if_large(bulk, origin, webview, answer, kInlineBytes);
        pending->text = reply_text(answer, parked);
        on_main_thread([pending] { send(*pending); });  // the engine takes replies there only
      });
  router_.route(std::move(call));
}

}  // namespace zorva::shell::gtk
