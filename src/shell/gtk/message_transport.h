#pragma once
// The fast path for small calls: script messages with reply. Each window's
// content manager gets the shell's call world (page/call_world.js, in every
// frame) and a handler that only that world can reach; a message carries the
// frame's origin as that world reads it, the command and its JSON arguments.
// This file only carries the text between the engine and the platform-free
// endpoint (transport/message_endpoint.h), which holds the transport's rules.
// Calls with raw bodies, byte arrays or headers keep the scheme transport.

#include <webkit/webkit.h>

#include <string>

#include "shell/transport/message_endpoint.h"

namespace zorva::shell::gtk {

class MessageTransport {
 public:
  // `router`, `sessions` and `parking` (which may be null) must live until the process ends.
  MessageTransport(Router& router, const ipc::PageSessions& sessions, transport::AnswerParking* parking);

  // Adds the call world to `scripts`, the content manager of window `label`.
  void attach(WebKitUserContentManager* scripts, const std::string& label);
  // The page session has ended: answers held for it go too.
  void end_page(const ipc::PageRef& page) { endpoint_.end_page(page); }

 private:
  struct Window;
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer window);
  void handle(const std::string& label, JSCValue* message, WebKitScriptMessageReply* reply);

  transport::MessageEndpoint endpoint_;
};

}  // namespace zorva::shell::gtk
