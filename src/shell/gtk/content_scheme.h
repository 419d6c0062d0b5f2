#pragma once
// Serves the application's packaged pages on the content address
// (zorva-app://localhost/...) from one folder; see shell/content_address.h.

#include <webkit/webkit.h>

#include <string>

namespace zorva::shell::gtk {

class ContentScheme {
 public:
  // Registers the scheme on `context`; lives until the process ends.
  ContentScheme(WebKitWebContext* context, std::string folder);

 private:
  static void on_request(WebKitURISchemeRequest* request, gpointer self);
  void handle(WebKitURISchemeRequest* request) const;

  std::string folder_;
};

}  // namespace zorva::shell::gtk
