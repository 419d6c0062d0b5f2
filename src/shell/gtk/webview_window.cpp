#include "shell/gtk/webview_window.h"

#include <cstdio>
#include <utility>

#include "calls/json_writer.h"
#include "common/texts.h"
#include "shell/gtk/page_notifications.h"
#include "shell/navigation.h"
#include "shell/page_script.h"
#include "shell/unreachable_page.h"
#include "shell/url.h"

#include "shell/linux/glib_ptr.h"

namespace zorva::shell::gtk {

using namespace linux;  // the GLib layer this backend builds on
namespace {

GObjectPtr<WebKitSettings> settings_for(const WindowConfig& config, const WebviewSetup& setup) {
  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(settings.get(), config.devtools.value_or(setup.development));
  webkit_settings_set_enable_javascript(settings.get(), !config.javascript_disabled);
  if (config.user_agent) webkit_settings_set_user_agent(settings.get(), config.user_agent->c_str());
  if (setup.rendering == Rendering::software)
    webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return settings;
}

}  // namespace

// Settings without a GTK 4 counterpart are not applied: maximizable and
// minimizable, always on top (the window service reports them as configured).
GtkWebviewWindow::GtkWebviewWindow(const WindowConfig& config, const WebviewSetup& setup, const std::string& address,
                                   Events events)
    : config_(config),
      events_(std::move(events)),
      dialogs_(setup.dialogs),
      queue_(setup.queue),
      sessions_(setup.sessions),
      home_address_(address),
      rendering_{.rendering = setup.rendering, .forced = setup.rendering_forced} {
  const auto settings = settings_for(config, setup);
  // An incognito view gets a session of its own that keeps nothing on disk.
  const GObjectPtr<WebKitNetworkSession> ephemeral(config.incognito ? webkit_network_session_new_ephemeral() : nullptr);
  WebKitNetworkSession* session = ephemeral ? ephemeral.get() : webkit_network_session_get_default();
  if (setup.automation)
    session = webkit_web_context_get_network_session_for_automation(webkit_web_context_get_default());
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings.get(), "user-content-manager",
                                       setup.scripts, "network-session", session, "is-controlled-by-automation",
                                       setup.automation, nullptr));
  if (config.background_color) {
    GdkRGBA color;
    if (gdk_rgba_parse(&color, config.background_color->c_str())) webkit_web_view_set_background_color(view_, &color);
  }

  auto* window = window_ = GTK_WINDOW(gtk_window_new());
  // The toolkit's own inspector (Ctrl+Shift+I or D, once the page has had
  // the key) edits the window live: it belongs to the builds that have the
  // page's inspector. Its keys are the window's own bindings, which a signal
  // handler cannot stop: a key controller added later runs before them.
  if (!setup.development) {
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_BUBBLE);
    g_signal_connect(
        keys, "key-pressed",
        G_CALLBACK(+[](GtkEventControllerKey*, guint key, guint, GdkModifierType state, gpointer) -> gboolean {
          const auto held = state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_ALT_MASK | GDK_SUPER_MASK);
          const guint lower = gdk_keyval_to_lower(key);
          return held == (GDK_CONTROL_MASK | GDK_SHIFT_MASK) && (lower == GDK_KEY_i || lower == GDK_KEY_d);
        }),
        nullptr);
    gtk_widget_add_controller(GTK_WIDGET(window), keys);
  }
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, static_cast<int>(config.width), static_cast<int>(config.height));
  // The minimum goes on the content, so it is the inner size that cannot shrink.
  gtk_widget_set_size_request(GTK_WIDGET(view_), static_cast<int>(config.min_width.value_or(-1)),
                              static_cast<int>(config.min_height.value_or(-1)));
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_deletable(window, config.closable);
  // `focusable` stays the toolkit's: GTK 4 has no window that refuses the
  // focus, and a window made focusable as a widget is shown to assistive
  // technologies as a filler rather than the application's frame.
  content_ = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  find_bar_ = std::make_unique<FindBar>(view_);
  gtk_box_append(content_, find_bar_->widget());
  gtk_widget_set_vexpand(GTK_WIDGET(view_), TRUE);
  zoom_badge_ = std::make_unique<ZoomBadge>(GTK_WIDGET(view_));
  gtk_box_append(content_, zoom_badge_->widget());
  gtk_window_set_child(window, GTK_WIDGET(content_));
  if (config.theme) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", *config.theme == "Dark", nullptr);
  }
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect_swapped(webkit_web_view_get_inspector(view_), "closed",
                           G_CALLBACK(+[](GtkWebviewWindow* self) { self->devtools_open_ = false; }), this);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroyed), this);
  g_signal_connect(window, "close-request", G_CALLBACK(on_close_request), this);
  g_signal_connect(window, "notify::fullscreened", G_CALLBACK(on_fullscreened), this);
  g_signal_connect(view_, "script-dialog", G_CALLBACK(on_script_dialog), this);
  take_print_requests();
  g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission_request), this);
  WebKitUserContentManager* scripts = webkit_web_view_get_user_content_manager(view_);
  // The shell's own world in every frame (page_scripts/shell_world.js): it sees the user's input and a field's focus.
  const GLibPtr<WebKitUserScript, webkit_user_script_unref> world(
      webkit_user_script_new_for_world(std::string(kShellWorldScript).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kShellWorld, nullptr, nullptr));
  webkit_user_content_manager_add_script(scripts, world.get());
  webkit_user_content_manager_register_script_message_handler(scripts, kInputHandler, kShellWorld);
  g_signal_connect(scripts, (std::string("script-message-received::") + kInputHandler).c_str(),
                   G_CALLBACK(on_input_origin), this);
  webkit_user_content_manager_register_script_message_handler(scripts, kEditingHandler, kShellWorld);
  webkit_user_content_manager_register_script_message_handler(scripts, kDocumentHandler, kShellWorld);
  g_signal_connect_swapped(scripts, (std::string("script-message-received::") + kEditingHandler).c_str(),
                           G_CALLBACK(+[](GtkWebviewWindow* self) {
                             if (self->events_.editing) guarded([self] { self->events_.editing(*self); });
                           }),
                           this);
  take_page_ends();
  take_rendering();
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  // window.open: never a second view (the navigation goes where keep_out says).
  g_signal_connect(view_, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction* action, GtkWebviewWindow* self) {
                     guarded([&] { (void)self->keep_out(action, true); });
                     return static_cast<GtkWidget*>(nullptr);
                   }),
                   this);
  // A page that is not the application's own (a sign-in flow, a page a script
  // went to) has no way back of its own: Alt+Left and the mouse's back button.
  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  g_signal_connect(keys, "key-pressed",
                   G_CALLBACK(+[](GtkEventControllerKey*, guint key, guint, GdkModifierType state,
                                  GtkWebviewWindow* self) -> gboolean {
                     const bool back = (key == GDK_KEY_Left && (state & GDK_ALT_MASK)) || key == GDK_KEY_Back;
                     if (!back || !self->view_ || !self->events_.is_local) return FALSE;
                     const char* uri = webkit_web_view_get_uri(self->view_);
                     if (uri && self->events_.is_local(uri)) return FALSE;  // the page's own keys
                     guarded([self] { self->go_back_from_foreign_page(); });
                     return TRUE;
                   }),
                   this);
  gtk_widget_add_controller(GTK_WIDGET(view_), keys);
  // Each press of a key or a button is one user input: what a page may hand
  // to the desktop is counted against it. A pointer button held down is what
  // a drag of files out of the window starts from.
  GtkEventController* inputs = gtk_event_controller_legacy_new();
  gtk_event_controller_set_propagation_phase(inputs, GTK_PHASE_CAPTURE);
  g_signal_connect(inputs, "event", G_CALLBACK(+[](GtkEventControllerLegacy*, GdkEvent* event, GtkWebviewWindow* self) {
                     const GdkEventType type = gdk_event_get_event_type(event);
                     if (type == GDK_BUTTON_PRESS || type == GDK_KEY_PRESS || type == GDK_TOUCH_BEGIN)
                       ++self->input_serial_;
                     guarded([&] { self->note_pointer(event); });
                     return FALSE;
                   }),
                   this);
  gtk_widget_add_controller(GTK_WIDGET(view_), inputs);
  take_window_keys();
  take_page_title();
  GtkGesture* back_button = gtk_gesture_click_new();
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(back_button), 8);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(back_button), GTK_PHASE_CAPTURE);
  g_signal_connect(back_button, "pressed",
                   G_CALLBACK(+[](GtkGestureClick*, int, double, double, GtkWebviewWindow* self) {
                     guarded([self] { self->go_back_from_foreign_page(); });
                   }),
                   this);
  gtk_widget_add_controller(GTK_WIDGET(view_), GTK_EVENT_CONTROLLER(back_button));
  // The page agreed to go (or had no beforeunload handler): close for real.
  g_signal_connect_swapped(view_, "close", G_CALLBACK(+[](GtkWebviewWindow* self) {
                             self->may_close_ = true;
                             // Inside the close request (a page without handlers
                             // answers at once) that request goes on by itself.
                             if (self->window_ && !self->asking_to_close_) gtk_window_close(self->window_);
                           }),
                           this);
  if (config.drag_drop_enabled) take_file_drops();
  if (setup.notifications) notify_in_app_name(view_, window, *setup.notifications);
  if (setup.icon) setup.icon->apply_to(window);

  webkit_web_view_load_uri(view_, address.c_str());
  if (config.maximized) gtk_window_maximize(window);
  if (config.fullscreen) gtk_window_fullscreen(window);
  if (config.visible) gtk_window_present(window);
}

Result<void> GtkWebviewWindow::eval(std::string script) { return eval_then(std::move(script), nullptr); }

Result<void> GtkWebviewWindow::eval_then(std::string script, std::function<void()> ran) {
  if (!view_ || !committed_) {
    // WebKit runs a script handed over before the first commit in the initial
    // about:blank document, where it is lost: hold it until a page commits.
    if (view_) held_.push_back(std::move(script));
    if (ran) ran();
    if (!view_) return fail("the window is closed");
    return {};
  }
  if (!ran) {
    webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    return {};
  }
  webkit_web_view_evaluate_javascript(
      view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        const auto ran = take_back<std::function<void()>>(data);
        // Whatever the script gave or threw, it has run.
        const GObjectPtr<JSCValue> value(
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr));
        guarded([&] { (*ran)(); });
      },
      hand_over(std::make_unique<std::function<void()>>(std::move(ran))));
  return {};
}

void GtkWebviewWindow::run_at_document_start(std::string script) {
  document_start_ += script;
  document_start_ += '\n';
  install_document_scripts();
}

void GtkWebviewWindow::install_document_scripts(const std::string& once) {
  if (!view_) return;
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view_);
  if (installed_) {
    webkit_user_content_manager_remove_script(manager, installed_);
    webkit_user_script_unref(std::exchange(installed_, nullptr));
  }
  once_installed_ = !once.empty();
  const std::string source = document_start_ + once;
  if (source.empty()) return;
  installed_ = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, installed_);
}

void GtkWebviewWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) {
    guarded([data] {
      auto& self = *static_cast<GtkWebviewWindow*>(data);
      if (self.events_.loaded) self.events_.loaded(self);
    });
    return;
  }
  if (event != WEBKIT_LOAD_COMMITTED) return;
  guarded([data] {
    auto& self = *static_cast<GtkWebviewWindow*>(data);
    // The document told of a recovery has it; the next is an ordinary one.
    if (self.once_installed_) self.install_document_scripts();
    self.input_in_own_frame_ = false;  // a new document has had no input yet
    self.input_in_foreign_frame_ = false;
    self.title_committed();
    if (self.events_.committed) self.events_.committed(self);
    if (self.committed_) return;
    self.committed_ = true;
    for (std::string& script : std::exchange(self.held_, {})) (void)self.eval(std::move(script));
  });
}

// A page of the start address's own origin, served over HTTP, that does not
// load (its server not started yet, or gone) gets the window's own page in
// its place, which says so and loads it again every second; any other
// address (packaged pages included) keeps the engine's page.
gboolean GtkWebviewWindow::on_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error,
                                          gpointer data) {
  auto& self = *static_cast<GtkWebviewWindow*>(data);
  if (!uri || !error || g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_DOWNLOAD_ERROR)
    return FALSE;
  gboolean replaced = FALSE;
  guarded([&] {
    const auto failed = parse_absolute_url(uri);
    const auto home = parse_absolute_url(self.home_address_);
    if (!failed || !home || failed->origin() != home->origin() ||
        (failed->scheme != "http" && failed->scheme != "https"))
      return;
    if (!self.told_unreachable_) {
      std::fprintf(stderr, "the start address %s does not answer (%s); trying again every second\n", uri,
                   error->message);
      self.told_unreachable_ = true;
    }
    webkit_web_view_load_alternate_html(view, unreachable_page(uri, error->message).c_str(), uri, nullptr);
    replaced = TRUE;
  });
  return replaced;
}

void GtkWebviewWindow::on_destroyed(GtkWidget*, gpointer data) {
  guarded([data] {
    auto& self = *static_cast<GtkWebviewWindow*>(data);
    self.cancel_drag_out();
    if (self.events_.leaving) self.events_.leaving(self);
    self.view_ = nullptr;
    self.window_ = nullptr;
    self.content_ = nullptr;
    self.menu_bar_ = nullptr;
    if (self.events_.closed) self.events_.closed(self);
  });
}

void GtkWebviewWindow::set_menu_bar(GtkWidget* bar) {
  if (!content_) return;
  if (menu_bar_) gtk_box_remove(content_, menu_bar_);
  menu_bar_ = bar;
  if (!bar) return;
  gtk_box_prepend(content_, bar);
  gtk_widget_set_visible(bar, !gtk_window_is_fullscreen(window_));
}

// Fullscreen is the page alone, as in a browser: the menu bar comes back with the frame.
void GtkWebviewWindow::on_fullscreened(GObject*, GParamSpec*, gpointer data) {
  auto& self = *static_cast<GtkWebviewWindow*>(data);
  if (self.menu_bar_ && self.window_) gtk_widget_set_visible(self.menu_bar_, !gtk_window_is_fullscreen(self.window_));
}

// Closing asks the page first: its beforeunload handler may want the user to
// confirm, through the dialog below; the view's "close" signal then closes.
gboolean GtkWebviewWindow::on_close_request(GtkWindow*, gpointer data) {
  auto& self = *static_cast<GtkWebviewWindow*>(data);
  guarded([&self] { self.note_place(); });
  if (self.may_close_ || !self.view_) return FALSE;
  self.asking_to_close_ = true;
  webkit_web_view_try_close(self.view_);
  self.asking_to_close_ = false;
  return self.may_close_ ? FALSE : TRUE;
}

// The access policy decides (notifications through the desktop's
// notification service, reading what the user copied); the window says what
// is asked, and by which page as far as it knows.
gboolean GtkWebviewWindow::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  auto* self = static_cast<GtkWebviewWindow*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  const EnginePermission permission =
      WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request) ? EnginePermission::notifications
      : WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)  ? EnginePermission::clipboard_read
                                                         : EnginePermission::other;
  const PermissionAsker asker{.local_page = uri && self->events_.is_local && self->events_.is_local(uri),
                              .input_in_own_frame = self->input_in_own_frame_};
  if (self->events_.allows && self->events_.allows(permission, asker)) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

void GtkWebviewWindow::on_input_origin(WebKitUserContentManager*, JSCValue* origin, gpointer data) {
  auto* self = static_cast<GtkWebviewWindow*>(data);
  const GLibPtr<char, g_free> text(jsc_value_is_string(origin) ? jsc_value_to_string(origin) : nullptr);
  self->input_in_own_frame_ = text && self->events_.is_local && self->events_.is_local(text.get());
  self->input_in_foreign_frame_ = text && !self->input_in_own_frame_;
}

gboolean GtkWebviewWindow::on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer data) {
  auto& self = *static_cast<GtkWebviewWindow*>(data);
  // Under automation the engine answers its own dialogs for the driver.
  if (webkit_web_view_is_controlled_by_automation(view)) return FALSE;
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM && self.dialogs_) {
    webkit_script_dialog_ref(dialog);
    MessageDialog leave{.title = tr("Leave this page?"),
                        .message = tr("Changes you made may not be saved."),
                        .kind = MessageKind::warning,
                        .buttons = {marked_label(tr("_Leave")), marked_label(tr("_Stay"))},
                        .cancel = 1};
    self.show_own(std::move(leave), [dialog](std::size_t pressed) {
      webkit_script_dialog_confirm_set_confirmed(dialog, pressed == 0);
      webkit_script_dialog_close(dialog);
      webkit_script_dialog_unref(dialog);
    });
    return TRUE;
  }
  // prompt has no native counterpart here: the engine shows its own.
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_PROMPT) return FALSE;
  // The page's own alert and confirm are the dialog service's (its page
  // script); what still reaches the engine comes from frames without that
  // script, pages of other origins among them: they get no dialog.
  return TRUE;
}

gboolean GtkWebviewWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                            WebKitPolicyDecisionType type, gpointer data) {
  auto& self = *static_cast<GtkWebviewWindow*>(data);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  bool ignore = false;
  guarded([&] {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri && self.took_lost_page_choice(uri)) {
      ignore = true;
      return;
    }
    ignore = self.keep_out(action, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION);
  });
  if (!ignore) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void GtkWebviewWindow::after(std::chrono::milliseconds wait, guint& timer, void (GtkWebviewWindow::*then)()) {
  struct Due {
    GtkWebviewWindow* window;
    guint* timer;
    void (GtkWebviewWindow::*then)();
  };
  timer = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(wait.count()),
      +[](gpointer data) -> gboolean {
        const auto& due = *static_cast<Due*>(data);
        *due.timer = 0;
        guarded([&due] { (due.window->*due.then)(); });
        return G_SOURCE_REMOVE;
      },
      new Due{this, &timer, then}, +[](gpointer data) { delete static_cast<Due*>(data); });
}

bool GtkWebviewWindow::keep_out(WebKitNavigationAction* action, bool new_window) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const char* shown = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  const Navigation navigation{
      .url = uri ? uri : "",
      .from = shown ? shown : "",
      .link_click = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED,
      .new_window = new_window,
      .user_gesture = static_cast<bool>(webkit_navigation_action_is_user_gesture(action)),
      .input_in_foreign_frame = input_in_foreign_frame_,
      .gesture_spent = input_spent_ == input_serial_};
  if (navigation.user_gesture) gestures_.navigated(navigation.url, UserGestures::Clock::now());
  const auto is_local = [this](std::string_view origin) { return events_.is_local && events_.is_local(origin); };
  const NavigationVerdict verdict = decide_navigation(navigation, is_local);
  if (verdict == NavigationVerdict::load) return false;
  if (verdict == NavigationVerdict::open_outside) {
    input_spent_ = input_serial_;
    hand_to_desktop(address_for_desktop(navigation.url));
  }
  (void)eval("console.warn(" + json::quoted(navigation_note(navigation, verdict)) + ");");
  return true;
}

bool GtkWebviewWindow::user_started_download(std::string_view url) {
  return gestures_.take(url, UserGestures::Clock::now());
}

void GtkWebviewWindow::go_back_from_foreign_page() {
  if (view_ && webkit_web_view_can_go_back(view_)) webkit_web_view_go_back(view_);
}

}  // namespace zorva::shell::gtk
