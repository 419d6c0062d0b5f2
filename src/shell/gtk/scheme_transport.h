#pragma once
// The call transport: the page calls with fetch(POST) on a custom URI scheme,
// zorva://localhost/<command>. A request becomes an calls::Call for the router;
// its answer becomes the response. The Origin header names the calling frame
// and cannot be forged by the page; failures travel as a non-2xx status with a
// JSON body (the engine drops the message of a finish_error).

#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/linux/bulk_server.h"
#include "shell/router.h"

namespace zorva::shell::gtk {

inline constexpr const char* kTransportScheme = "zorva";

class SchemeTransport {
 public:
  // The page session that `view` shows; none when the view is none of ours.
  using PageOf = std::function<std::optional<calls::PageRef>(WebKitWebView* view)>;

  // Registers the scheme on `context`. `router`, `sessions` and this object
  // must live until the process ends: answers may come after the loop has
  // stopped.
  SchemeTransport(WebKitWebContext* context, Router& router, const calls::PageSessions& sessions, PageOf page_of);

  // Where large answers are parked (null when no loopback port could be had).
  linux::BulkServer* bulk() const { return bulk_.get(); }

 private:
  static void on_request(WebKitURISchemeRequest* request, gpointer self);
  void handle(WebKitURISchemeRequest* request);

  Router& router_;
  PageOf page_of_;
  std::unique_ptr<linux::BulkServer> bulk_;  // none when no loopback port could be had
};

}  // namespace zorva::shell::gtk
