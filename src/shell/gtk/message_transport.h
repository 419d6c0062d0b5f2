#pragma once
// The fast path for small calls: messages of the page. The call transport's
// web-process module (web_process/calls_extension.cpp) gives each frame's page
// world a native function; a call made with it reaches the window's view as a
// user message, "<origin>\n<command>\n<JSON arguments>" in bytes, the origin
// being the frame's document's as the module read it where page scripts
// cannot reach. This file only carries the text between the engine and the
// platform-free endpoint (transport/message_endpoint.h), which holds the
// transport's rules. Calls with raw bodies, byte arrays or headers keep the
// scheme transport.

#include <webkit/webkit.h>

#include <string>
#include <vector>

#include "shell/core/session_store.h"
#include "shell/gtk/web_process/call_message.h"
#include "shell/transport/message_endpoint.h"

namespace zorva::shell::gtk {

class MessageTransport final : public core::SessionStore {
 public:
  // `router`, `sessions` and `parking` (which may be null) must live until the process ends.
  MessageTransport(Router& router, const calls::PageSessions& sessions, transport::AnswerParking* parking);

  // What the module is told of the app's own origins: the rules of
  // shell/page_origins.h.
  struct LocalOrigins {
    std::string content_scheme;
    std::string start_origin;
    std::vector<std::string> custom_schemes;
  };
  // Tells the engine where the module is, and the module which origins are
  // the app's own (before its first web process starts); an empty folder
  // leaves small calls to the scheme transport.
  static void load_module(WebKitWebContext* context, const std::string& folder, const LocalOrigins& local);
  // Serves the calls of `view`, the web view of window `label`.
  void attach(WebKitWebView* view, const std::string& label);
  // The page session has ended: answers held for it go too.
  void end_session(const calls::PageRef& page) override { endpoint_.end_session(page); }

 private:
  struct Window;
  static gboolean on_message(WebKitWebView* view, WebKitUserMessage* message, gpointer window);
  void handle(WebKitWebView* view, const std::string& label, WebKitUserMessage* message);

  Router& router_;
  transport::MessageEndpoint endpoint_;
};

}  // namespace zorva::shell::gtk
