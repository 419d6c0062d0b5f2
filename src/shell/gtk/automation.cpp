/*
 * Lets a web context take WebDriver sessions: each one that starts is given the application's name
 * and version, then a handler that answers its requests for a view, with one Served behind both
 * signals.
 */
#include "shell/gtk/automation.h"

#include <memory>

#include "shell/linux/glib_ptr.h"

namespace zorva::shell::gtk {
namespace {

struct Served {
  // A reference, not a copy, so the caller's Identity must outlive the context's sessions.
  const Identity& identity;
  std::function<WebKitWebView*()> main_view;
};

void on_session(WebKitWebContext*, WebKitAutomationSession* session, Served* served) {
  const Identity& identity = served->identity;
  const linux::GLibPtr<WebKitApplicationInfo, webkit_application_info_unref> info(webkit_application_info_new());
  webkit_application_info_set_name(info.get(), identity.product_name.c_str());
  webkit_application_info_set_version(info.get(), static_cast<guint64>(identity.version.major),
                                      static_cast<guint64>(identity.version.minor),
                                      static_cast<guint64>(identity.version.patch));
  webkit_automation_session_set_application_info(session, info.get());
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, Served* served) -> WebKitWebView* {
                     // Null stays the answer when main_view ends without returning a view.
                     WebKitWebView* view = nullptr;
                     linux::guarded([&] { view = served->main_view(); });
                     return view;
                   }),
                   served);
}

}  // namespace

void serve_automation(WebKitWebContext* web, const Identity& identity, std::function<WebKitWebView*()> main_view) {
  // Automation is off by default, and WebKit allows it on only one context at a time; without it
  // "automation-started" is not emitted.
  webkit_web_context_set_automation_allowed(web, TRUE);
  auto* served = new Served{identity, std::move(main_view)};  // until the process ends, as the context
  g_signal_connect(web, "automation-started", G_CALLBACK(on_session), served);
}

}  // namespace zorva::shell::gtk
