// The shell over GTK 4 and WebKitGTK 6.0. The only code that sees the toolkit.

#include "shell/run.h"

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "common/huge_pages.h"
#include "common/json_writer.h"
#include "shell/event_hub.h"
#include "shell/event_service.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/page_script.h"
#include "shell/payload.h"
#include "shell/router.h"
#include "shell/url.h"

namespace zorva::shell {
namespace {

constexpr const char* kBridgeScheme = "zorva";

class GtkApp;

class GtkWebviewWindow final : public WebviewWindow {
 public:
  GtkWebviewWindow(GtkApp* app, std::string label, WebKitWebView* view)
      : app_(app), label_(std::move(label)), view_(view) {}
  GtkApp* app() const { return app_; }

  const std::string& label() const override { return label_; }

  Result<void> eval(std::string script) override {
    if (!view_) return fail("the window is closed");
    // WebKit runs a script handed over before the first commit in the initial
    // about:blank document, where it is lost: hold it until a page commits.
    if (!committed_) {
      held_.push_back(std::move(script));
      return {};
    }
    webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
    return {};
  }

  void on_committed() {
    if (committed_) return;
    committed_ = true;
    for (std::string& script : std::exchange(held_, {})) (void)eval(std::move(script));
  }

  void on_destroyed() { view_ = nullptr; }
  WebKitWebView* view() const { return view_; }

 private:
  GtkApp* app_;
  std::string label_;
  WebKitWebView* view_;  // null once the window is gone
  bool committed_ = false;
  std::vector<std::string> held_;
};

class GtkApp final : public App {
 public:
  explicit GtkApp(Context context) : context_(std::move(context)) {}

  WebviewWindow* get_webview_window(std::string_view label) override {
    for (auto& window : windows_)
      if (window->label() == label && window->view()) return window.get();
    return nullptr;
  }
  AppHandle handle() override { return AppHandle(hub_); }

  Result<void> start(Builder builder);
  void run_loop() { g_main_loop_run(loop_); }

 private:
  void create_window(const WindowConfig& config, WebKitUserContentManager* scripts);
  void answer(WebKitURISchemeRequest* request, const std::string& origin, Answer answer);
  void handle_request(WebKitURISchemeRequest* request);
  void deliver_events();
  GtkWebviewWindow* window_of(WebKitWebView* view);

  // The icon as textures for the toplevel surface: GTK 4 takes window icons
  // only by theme name. Window managers pick the size they show from a list,
  // and X limits how large that list may be, so it holds scaled copies up to
  // 256 pixels; the full-size pixels are not kept once they are made.
  void prepare_icon() {
    Icon& icon = context_.icon;
    if (icon.rgba.empty()) return;
    GdkPixbuf* full = gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                               icon.height, icon.width * 4, nullptr, nullptr);
    for (const int size : {256, 128, 64, 48, 32, 16}) {
      if (size > icon.width) continue;
      GdkPixbuf* scaled = gdk_pixbuf_scale_simple(full, size, size, GDK_INTERP_BILINEAR);
      icon_textures_ = g_list_append(icon_textures_, gdk_texture_new_for_pixbuf(scaled));
      g_object_unref(scaled);
    }
    g_object_unref(full);
    std::vector<std::uint8_t>().swap(icon.rgba);
  }
  static void set_window_icon(GtkWidget* widget, gpointer textures) {
    gdk_toplevel_set_icon_list(GDK_TOPLEVEL(gtk_native_get_surface(GTK_NATIVE(widget))),
                               static_cast<GList*>(textures));
  }
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto* window = static_cast<GtkWebviewWindow*>(data);
    window->app()->hub_->forget_webview(window->label());  // the old document's listeners are gone
    window->on_committed();
  }
  static void on_window_destroyed(GtkWidget*, gpointer data) {
    auto* window = static_cast<GtkWebviewWindow*>(data);
    window->on_destroyed();
    GtkApp* app = window->app();
    if (--app->open_windows_ == 0) g_main_loop_quit(app->loop_);
  }

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
    static_cast<GtkApp*>(self)->handle_request(request);
  }

  Context context_;
  GMainLoop* loop_ = g_main_loop_new(nullptr, FALSE);
  std::shared_ptr<EventHub> hub_;
  std::unique_ptr<Router> router_;
  std::vector<std::unique_ptr<GtkWebviewWindow>> windows_;
  int open_windows_ = 0;
  GList* icon_textures_ = nullptr;  // owns one reference to each texture
};

Result<void> GtkApp::start(Builder builder) {
  hub_ = std::make_shared<EventHub>([this] {
    g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer self) {
      static_cast<GtkApp*>(self)->deliver_events();
      return G_SOURCE_REMOVE;
    }, this, nullptr);
  });

  std::string page_scripts(kBridgeScript);
  for (const auto& service : builder.services) page_scripts += service->page_script();
  builder.services.insert(builder.services.begin(), std::make_unique<EventService>(*hub_));
  router_ = std::make_unique<Router>(context_, std::move(builder.services),
                                     std::move(builder.dispatcher), AppHandle(hub_));

  WebKitWebContext* web_context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(web_context, kBridgeScheme, on_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kBridgeScheme);
  // An https page may call the bridge without a mixed-content block.
  webkit_security_manager_register_uri_scheme_as_secure(security, kBridgeScheme);

  gtk::GObjectPtr<WebKitUserContentManager> scripts(webkit_user_content_manager_new());
  WebKitUserScript* bridge = webkit_user_script_new(
      page_scripts.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(scripts.get(), bridge);
  webkit_user_script_unref(bridge);

  prepare_icon();
  for (const WindowConfig& config : context_.windows)
    if (config.create) create_window(config, scripts.get());

  if (builder.setup) {
    if (auto ok = builder.setup(*this); !ok) return fail("setup hook failed: " + ok.error().text);
  }
  return {};
}

// Window settings without a GTK 4 counterpart are not applied: position (x, y,
// center), maximum size, maximizable/minimizable, shadow, always on top or
// bottom, all workspaces, skip taskbar, content protection, the macOS-only
// title bar settings, link preview, scroll bar style and browser extensions.
void GtkApp::create_window(const WindowConfig& config, WebKitUserContentManager* scripts) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, config.devtools.value_or(context_.development));
  webkit_settings_set_enable_javascript(settings, !config.javascript_disabled);
  if (config.user_agent) webkit_settings_set_user_agent(settings, config.user_agent->c_str());

  WebKitNetworkSession* session = config.incognito ? webkit_network_session_new_ephemeral()
                                                   : webkit_network_session_get_default();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings,
                                            "user-content-manager", scripts, "network-session",
                                            session, nullptr));
  g_object_unref(settings);
  if (config.incognito) g_object_unref(session);
  if (config.background_color) {
    GdkRGBA color;
    if (gdk_rgba_parse(&color, config.background_color->c_str()))
      webkit_web_view_set_background_color(view, &color);
  }

  auto* window = GTK_WINDOW(gtk_window_new());
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, static_cast<int>(config.width), static_cast<int>(config.height));
  // The minimum goes on the content, so it is the inner size that cannot shrink.
  gtk_widget_set_size_request(GTK_WIDGET(view), static_cast<int>(config.min_width.value_or(-1)),
                              static_cast<int>(config.min_height.value_or(-1)));
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_deletable(window, config.closable);
  gtk_widget_set_focusable(GTK_WIDGET(window), config.focusable);
  gtk_window_set_child(window, GTK_WIDGET(view));
  if (config.theme) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                 *config.theme == "Dark", nullptr);
  }

  auto record = std::make_unique<GtkWebviewWindow>(this, config.label, view);
  GtkWebviewWindow* self = record.get();
  windows_.push_back(std::move(record));
  ++open_windows_;

  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), self);
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroyed), self);

  // GTK sets a window's icon as it maps it; ours goes on right after.
  if (icon_textures_) g_signal_connect_after(window, "map", G_CALLBACK(set_window_icon), icon_textures_);

  const std::string address = resolve_page_url(context_.start_url, config.url).text();
  webkit_web_view_load_uri(view, address.c_str());
  if (config.maximized) gtk_window_maximize(window);
  if (config.fullscreen) gtk_window_fullscreen(window);
  if (config.visible) gtk_window_present(window);
}

GtkWebviewWindow* GtkApp::window_of(WebKitWebView* view) {
  for (auto& window : windows_)
    if (window->view() == view) return window.get();
  return nullptr;
}

void GtkApp::deliver_events() {
  for (auto& [label, script] : hub_->drain())
    if (auto* window = get_webview_window(label)) (void)window->eval(std::move(script));
}

void GtkApp::answer(WebKitURISchemeRequest* request, const std::string& origin, Answer answer) {
  // Hand the answer's buffer to the stream without copying it.
  auto* body = new std::string(std::move(answer.body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  g_bytes_unref(bytes);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, answer.ok ? 200 : 400, nullptr);
  const char* type = answer.form == Answer::Form::raw_bytes   ? "application/octet-stream"
                     : answer.form == Answer::Form::byte_list ? "application/x-zorva-byte-list"
                                                              : "application/json";
  webkit_uri_scheme_response_set_content_type(response, type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type);
  if (!origin.empty()) soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void GtkApp::handle_request(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin_header = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  const std::string origin = origin_header ? origin_header : "";
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  GtkWebviewWindow* window = window_of(webkit_uri_scheme_request_get_web_view(request));

  // Only calls made with fetch from a page of one of our windows are served;
  // a navigation or a subresource load of this scheme gets nothing.
  if (!window || !method || std::strcmp(method, "POST") != 0 || origin.empty()) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "not a page call");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }

  Call call;
  const char* path = webkit_uri_scheme_request_get_path(request);
  char* name = g_uri_unescape_string(path && *path == '/' ? path + 1 : "", nullptr);
  call.name = name ? name : "";
  g_free(name);
  call.webview_label = window->label();
  call.origin = origin;

  const char* type = soup_message_headers_get_content_type(headers, nullptr);
  call.payload.kind = type && std::strcmp(type, "application/octet-stream") == 0 ? Payload::Kind::raw_bytes
                                                                                : Payload::Kind::json;
  call.payload.data.clear();
  // The whole body, read at once (it is in memory already), with room for the
  // JSON reader's padding past its end.
  const goffset length = soup_message_headers_get_content_length(headers);
  if (length > 0) {
    call.payload.data.reserve(static_cast<std::size_t>(length) + 64);
    prefer_huge_pages(call.payload.data.data(), call.payload.data.capacity());
  }
  if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
    char chunk[64 * 1024];
    gssize got;
    while ((got = g_input_stream_read(body, chunk, sizeof chunk, nullptr, nullptr)) > 0)
      call.payload.data.append(chunk, static_cast<std::size_t>(got));
    g_object_unref(body);
  }
  call.payload.data.reserve(call.payload.data.size() + 64);
  // Byte arrays the page sent as raw bytes after the JSON (see page/bridge.js).
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (const char* query = uri ? std::strchr(uri, '?') : nullptr) {
    GHashTable* fields = g_uri_parse_params(query + 1, -1, "&", G_URI_PARAMS_NONE, nullptr);
    const char* descriptor = fields ? static_cast<const char*>(g_hash_table_lookup(fields, "bytes")) : nullptr;
    // A foreign page is refused by the router whatever it sent.
    if (descriptor && router_->is_local_origin(origin)) {
      if (auto split = attach_byte_members(call.payload, descriptor); !split) {
        g_hash_table_unref(fields);
        answer(request, origin, {false, json::quoted(split.error().text), Answer::Form::json});
        return;
      }
    }
    if (fields) g_hash_table_unref(fields);
  }

  g_object_ref(request);
  call.responder = Responder([this, request, origin](Answer result) {
    answer(request, origin, std::move(result));
    g_object_unref(request);
  });
  router_->route(std::move(call));
}

}  // namespace

Result<void> run(Builder builder, Context context) {
  if (!gtk_init_check()) {
    const char* display = std::getenv("DISPLAY");
    return fail(std::string("cannot open display: ") + (display ? display : ""));
  }
  // Lives until the process ends: watcher threads may still hold its event hub.
  auto* app = new GtkApp(std::move(context));
  if (auto started = app->start(std::move(builder)); !started) return started;
  app->run_loop();
  std::fflush(nullptr);
  // Detached watcher threads run until the end; leave without running static
  // destructors under them.
  _exit(0);
}

}  // namespace zorva::shell
