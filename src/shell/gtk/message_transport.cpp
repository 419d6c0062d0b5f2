#include "shell/gtk/message_transport.h"

#include "shell/linux/glib_ptr.h"
#include "shell/linux/main_thread.h"
#include "shell/page_script.h"

namespace zorva::shell::gtk {

using namespace linux;  // the GLib layer this backend builds on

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
        bool done = true;
        guarded([&] { done = (*static_cast<Tick*>(data))(); });
        return done ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
      },
      hand_over(std::make_unique<Tick>(std::move(tick))), destroy_handed<Tick>);
}

struct Pending {
  GLibPtr<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply;
  GObjectPtr<JSCContext> context;
};

void send(const Pending& pending, const std::string& text) {
  const GObjectPtr<JSCValue> value(jsc_value_new_string_from_bytes(
      pending.context.get(), GLibPtr<GBytes, g_bytes_unref>(g_bytes_new(text.data(), text.size())).get()));
  webkit_script_message_reply_return_value(pending.reply.get(), value.get());
}

}  // namespace

MessageTransport::MessageTransport(Router& router, const ipc::PageSessions& sessions,
                                   transport::AnswerParking* parking)
    : endpoint_(router, sessions, parking, {.base64 = base64, .repeat = repeat}) {}

void MessageTransport::attach(WebKitUserContentManager* scripts, const std::string& label) {
  const GLibPtr<WebKitUserScript, webkit_user_script_unref> world(
      webkit_user_script_new_for_world(std::string(kCallWorldScript).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kCallWorld, nullptr, nullptr));
  webkit_user_content_manager_add_script(scripts, world.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(scripts, kCallHandler, kCallWorld);
  const std::string signal = std::string("script-message-with-reply-received::") + kCallHandler;
  g_signal_connect_data(scripts, signal.c_str(), G_CALLBACK(on_message),
                        hand_over(std::make_unique<Window>(Window{this, label})), destroy_handed_closure<Window>,
                        GConnectFlags(0));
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
      retain(jsc_value_get_context(message))});
  std::string text;
  if (jsc_value_is_string(message)) {
    const GLibPtr<GBytes, g_bytes_unref> bytes(jsc_value_to_string_as_bytes(message));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    text.assign(data, size);
  }
  // The engine takes replies on the main thread only.
  auto reply_later = [pending](std::string text) {
    on_main_thread([pending, text = std::move(text)] { send(*pending, text); });
  };
  if (auto now = endpoint_.receive(label, std::move(text), std::move(reply_later))) send(*pending, *now);
}

}  // namespace zorva::shell::gtk
