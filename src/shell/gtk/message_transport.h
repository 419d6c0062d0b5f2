#pragma once
// The fast path for small calls: script messages with reply. Each window's
// content manager gets the shell's call world (page/call_world.js, in every
// frame) and a handler that only that world can reach; a message carries the
// frame's origin as that world reads it, the command and its JSON arguments,
// and becomes an ipc::Call for the router. The answer goes back as the
// message's reply (text: a kind letter, then the body); a large byte answer
// is parked on the bulk server as on the scheme transport. Calls made
// together travel as one message (transport/message_batch.h). Calls with raw
// bodies, byte arrays or headers keep the scheme transport.

#include <webkit/webkit.h>

#include <string>

#include "shell/router.h"
#include "shell/transport/message_batch.h"
#include "shell/transport/parking.h"

namespace zorva::shell::gtk {

class MessageTransport {
 public:
  // `router` and `parking` (which may be null) must live until the process ends.
  MessageTransport(Router& router, transport::AnswerParking* parking) : router_(router), parking_(parking) {}

  // Adds the call world to `scripts`, the content manager of window `label`.
  void attach(WebKitUserContentManager* scripts, const std::string& label);
  // The document in window `label` has gone: answers held for it go too.
  void forget(const std::string& label) { late_->forget(label); }

 private:
  struct Window;
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer window);
  void handle(const std::string& label, JSCValue* message, WebKitScriptMessageReply* reply);

  Router& router_;
  transport::AnswerParking* parking_;
  // Shared with the batches, which may be answered after the transport goes.
  std::shared_ptr<transport::LateAnswers> late_ = std::make_shared<transport::LateAnswers>();
};

}  // namespace zorva::shell::gtk
