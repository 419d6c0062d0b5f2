#include "shell/gtk/webview_window.h"

#include <utility>

#include "shell/gtk/gobject_ptr.h"

namespace zorva::shell::gtk {
namespace {

GObjectPtr<WebKitSettings> settings_for(const WindowConfig& config, bool development) {
  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(settings.get(), config.devtools.value_or(development));
  webkit_settings_set_enable_javascript(settings.get(), !config.javascript_disabled);
  if (config.user_agent) webkit_settings_set_user_agent(settings.get(), config.user_agent->c_str());
  return settings;
}

}  // namespace

// Settings without a GTK 4 counterpart are not applied: maximizable and
// minimizable, always on top (the window service reports them as configured).
GtkWebviewWindow::GtkWebviewWindow(const WindowConfig& config, const WebviewSetup& setup, const std::string& address,
                                   Events events)
    : label_(config.label), events_(std::move(events)) {
  const auto settings = settings_for(config, setup.development);
  // An incognito view gets a session of its own that keeps nothing on disk.
  const GObjectPtr<WebKitNetworkSession> ephemeral(config.incognito ? webkit_network_session_new_ephemeral() : nullptr);
  WebKitNetworkSession* session = ephemeral ? ephemeral.get() : webkit_network_session_get_default();
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings.get(), "user-content-manager",
                                       setup.scripts, "network-session", session, nullptr));
  if (config.background_color) {
    GdkRGBA color;
    if (gdk_rgba_parse(&color, config.background_color->c_str())) webkit_web_view_set_background_color(view_, &color);
  }

  auto* window = GTK_WINDOW(gtk_window_new());
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, static_cast<int>(config.width), static_cast<int>(config.height));
  // The minimum goes on the content, so it is the inner size that cannot shrink.
  gtk_widget_set_size_request(GTK_WIDGET(view_), static_cast<int>(config.min_width.value_or(-1)),
                              static_cast<int>(config.min_height.value_or(-1)));
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_deletable(window, config.closable);
  gtk_widget_set_focusable(GTK_WIDGET(window), config.focusable);
  gtk_window_set_child(window, GTK_WIDGET(view_));
  if (config.theme) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", *config.theme == "Dark", nullptr);
  }
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroyed), this);
  if (setup.icon) setup.icon->apply_to(window);

  webkit_web_view_load_uri(view_, address.c_str());
  if (config.maximized) gtk_window_maximize(window);
  if (config.fullscreen) gtk_window_fullscreen(window);
  if (config.visible) gtk_window_present(window);
}

Result<void> GtkWebviewWindow::eval(std::string script) {
  if (!view_) return fail("the window is closed");
  // WebKit runs a script handed over before the first commit in the initial
  // about:blank document, where it is lost: hold it until a page commits.
  if (!committed_) {
    held_.push_back(std::move(script));
    return {};
  }
  webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
  return {};
}

void GtkWebviewWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  guarded([data] {
    auto& self = *static_cast<GtkWebviewWindow*>(data);
    if (self.events_.committed) self.events_.committed(self);
    if (self.committed_) return;
    self.committed_ = true;
    for (std::string& script : std::exchange(self.held_, {})) (void)self.eval(std::move(script));
  });
}

void GtkWebviewWindow::on_destroyed(GtkWidget*, gpointer data) {
  guarded([data] {
    auto& self = *static_cast<GtkWebviewWindow*>(data);
    self.view_ = nullptr;
    if (self.events_.closed) self.events_.closed(self);
  });
}

}  // namespace zorva::shell::gtk
