#include "shell/gtk/message_transport.h"

#include "shell/linux/glib_ptr.h"
#include "shell/linux/main_thread.h"
#include "shell/page_script.h"
#include "shell/transport/answer_handoff.h"
#include "shell/transport/message_call.h"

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

// How long the main thread waits for the answer of a call alone on its page's
// file worker: enough for a command that answers from the disk cache.
constexpr std::chrono::microseconds kIdleWorkerWait{200};
// How long a batch waits without any answer coming before it is replied to
// without the ones still out: a dialog waiting on the user must not hold the rest.
constexpr std::chrono::milliseconds kBatchDeadline{50};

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
  // The engine takes replies on the main thread only.
  auto reply_later = [pending](std::string reply) {
    pending->text = std::move(reply);
    on_main_thread([pending] { send(*pending); });
  };
  if (const auto parts = transport::message_parts(text)) {
    if (parts->command == transport::kBatchCommand) {
      auto batch = transport::serve_message_batch(router_, parking_, label, std::string(parts->origin), parts->rest,
                                                  base64, late_, std::move(reply_later));
      // The answers still out once none has come for a while are fetched one by one.
      if (batch && !batch->replied()) {
        using Held = std::shared_ptr<transport::Batch>;
        g_timeout_add_full(
            G_PRIORITY_DEFAULT, kBatchDeadline.count(),
            [](gpointer data) {
              bool done = true;
              guarded([&] { done = (*static_cast<Held*>(data))->tick(); });
              return done ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
            },
            hand_over(std::make_unique<Held>(std::move(batch))), destroy_handed<Held>);
      }
      return;
    }
    if (parts->command == transport::kAwaitCommand)
      return late_->await(std::string(parts->rest), label, std::string(parts->origin), std::move(reply_later));
  }
  auto handoff = std::make_shared<transport::AnswerHandoff>();
  const auto routed =
      transport::serve_message_call(router_, parking_, label, std::move(text), base64,
                                    [handoff, reply_later = std::move(reply_later)](std::string reply) mutable {
                                      if (!handoff->offer(reply)) reply_later(std::move(reply));
                                    });
  // A call alone on its page's idle worker is waited for a moment; one
  // behind other work, or waiting on the user, is answered when it is done.
  const auto budget = routed == Router::Routed::idle_worker ? kIdleWorkerWait : std::chrono::nanoseconds(0);
  if (auto answer = handoff->wait(budget)) {
    pending->text = std::move(*answer);
    send(*pending);
  }
}

}  // namespace zorva::shell::gtk
