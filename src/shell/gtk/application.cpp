// The application over GTK 4 and WebKitGTK 6.0: start-up, the windows, event
// delivery to the pages and the main loop. The shell's run operation.

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "shell/gtk/accessible_name.h"
#include "shell/gtk/automation.h"
#include "shell/gtk/carry_over.h"
#include "shell/gtk/content_scheme.h"
#include "shell/gtk/cookies.h"
#include "shell/site_data.h"
#include "shell/gtk/dialogs_gtk.h"
#include "shell/gtk/downloads.h"
#include "shell/gtk/menu_roles.h"
#include "shell/gtk/menus.h"
#include "shell/gtk/on_screen.h"
#include "shell/gtk/message_transport.h"
#include "shell/gtk/spelling_gtk.h"
#include "shell/linux/status_notifier.h"
#include "shell/linux/glib_ptr.h"
#include "shell/linux/heap_trim.h"
#include "shell/linux/main_thread.h"
#include "shell/linux/mime_types.h"
#include "shell/gtk/screen.h"
#include "shell/linux/system_folders_linux.h"
#include "shell/gtk/system_theme.h"
#include "shell/gtk/scheme_transport.h"
#include "shell/gtk/webview_window.h"
#include "shell/gtk/window_icon.h"
#include "shell/linux/single_instance.h"
#include "common/state_file.h"
#include "common/try.h"
#include "calls/json_writer.h"
#include "shell/content_address.h"
#include "shell/drops.h"
#include "shell/dropped_files.h"
#include "shell/page_script.h"
#include "shell/rendering_choice.h"
#include "shell/router.h"
#include "shell/run_shell.h"

namespace zorva::shell {
namespace {

constexpr std::string_view kWindowMemoryFile = "window.json";
constexpr std::string_view kRenderingFile = "rendering.json";
constexpr std::size_t kLargestRenderingFile = 256;

class GtkApp final : public App, private core::Engine {
 public:
  GtkApp(Context context, const Builder& builder)
      : context_(std::move(context)),
        events_(builder.events),
        core_(*this, {.sessions = builder.sessions, .events = builder.events, .resources = builder.resources}),
        icon_(context_.draw_icon),
        tray_(context_.identity.identifier, [this](const std::string& role) {
          // A tray menu's standard items act on the main window.
          if (auto* main = window_of("main")) gtk::do_role(*main, role);
        }) {}

  WebviewWindow* get_webview_window(std::string_view label) override {
    linux::assert_main_thread();
    return window_of(label);
  }
  calls::AppHandle handle() override { return calls::AppHandle(events_); }
  std::vector<std::string> window_labels() const override {
    std::vector<std::string> labels;
    for (const auto& window : windows_)
      if (window->view()) labels.push_back(window->label());
    return labels;
  }
  const Context& context() const override { return context_; }
  std::vector<Monitor> monitors() const override {
    linux::assert_main_thread();
    return gtk::list_monitors(gdk_display_get_default());
  }
  std::optional<Monitor> primary_monitor() const override {
    linux::assert_main_thread();
    return gtk::primary_monitor(gdk_display_get_default());
  }
  Result<PhysicalPosition> cursor_position() const override {
    linux::assert_main_thread();
    return gtk::pointer_position(gdk_display_get_default());
  }
  Theme theme() const override {
    linux::assert_main_thread();
    return theme_->current();
  }
  const Environment& environment() const override { return environment_; }
  Dialogs& dialogs() override {
    linux::assert_main_thread();
    return dialogs_;
  }
  core::ShellCore& core() override { return core_; }
  NativeMenus& menus() override {
    linux::assert_main_thread();
    return menus_;
  }
  NativeTray& tray() override {
    linux::assert_main_thread();
    return tray_;
  }

  Result<void> start(Builder builder);
  // Files, folders and URLs a launch asked to open: the paths join the scope,
  // and all wait for the page, which hears of them.
  void launched(std::span<const LaunchArgument> arguments) {
    if (arguments.empty() || !file_scope_) return;
    launches_->add(admit_launch(arguments, *file_scope_));
    (void)events_->emit(kLaunchRequestedEvent, "null");
  }
  // A later launch of the app: its window comes forward (with the launch's
  // activation token, so the desktop lets it take the focus).
  void bring_forward(const std::string& token) {
    gtk::GtkWebviewWindow* main = window_of("main");
    if (!main || !main->window()) return;
    if (!token.empty()) gtk_window_set_startup_id(main->window(), token.c_str());
    gtk_window_present(main->window());
  }
  Result<void> open_windows();
  void await_automation();
  void run_loop() {
    // A logout, a terminal's Ctrl+C or a closed terminal is a quit, as the
    // menu's: the window's state is kept and saves under way end well. The
    // dialogs end first: the print dialog's loop would hold the quit.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
      g_unix_signal_add(
          signal,
          +[](gpointer data) -> gboolean {
            auto& self = *static_cast<GtkApp*>(data);
            linux::guarded([&self] { self.core_.dialog_queue().end_all(); });
            g_main_loop_quit(self.loop_.get());
            return G_SOURCE_CONTINUE;
          },
          this);
    g_main_loop_run(loop_.get());
    // Ended with its window open (the tray's Quit, the page's exit).
    if (gtk::GtkWebviewWindow* main = window_of("main")) {
      main->note_place();
      remember(*main);
    }
    tray_.remove_all();  // the process ends without destructors: its icon files go now
  }

 private:
  // The open window `label`; null when there is none (or it is gone).
  gtk::GtkWebviewWindow* window_of(std::string_view label) const {
    for (const auto& window : windows_)
      if (window->label() == label && window->view()) return window.get();
    return nullptr;
  }
  // The main window as the last run left it, and kept for the next (not under WebDriver).
  std::optional<WindowMemory> recall_window() const {
    return context_.automation ? std::nullopt : recall_window_memory(state_file(kWindowMemoryFile));
  }
  void remember(const gtk::GtkWebviewWindow& window) const {
    if (window.label() != "main" || context_.automation || !write_state_) return;
    if (std::string path = state_file(kWindowMemoryFile); !path.empty())
      write_state_(std::move(path), window_memory_json(window.remembered()), "the window's state");
  }
  // How this start draws: the user's word, else what an earlier start found
  // the machine to need; what cannot be read is said on standard error.
  RenderingChoice choose_start_rendering() const {
    const char* asked = g_getenv(kHardwareAccelerationVariable);
    const std::string path = state_file(kRenderingFile);
    Result<std::optional<std::string>> kept = std::optional<std::string>{};
    if (!path.empty()) kept = read_state_file(path, kLargestRenderingFile);
    RenderingChoice choice =
        choose_rendering(asked ? std::optional<std::string_view>(asked) : std::nullopt, kept, path);
    for (const std::string& complaint : choice.complaints) std::fprintf(stderr, "%s\n", complaint.c_str());
    return choice;
  }
  // A window found that the engine cannot draw with the GPU here: later
  // windows and later starts draw in software.
  void remember_software_rendering() {
    window_setup_.rendering = Rendering::software;
    if (std::string path = state_file(kRenderingFile); !path.empty() && write_state_)
      write_state_(std::move(path), rendering_memory_json(Rendering::software), "the rendering for this machine");
  }
  std::string state_file(std::string_view name) const {
    return linux::app_state_file(context_.identity.identifier, name);
  }
  const std::string* label_of(WebKitWebView* view) const {
    for (const auto& window : windows_)
      if (window->view() == view) return &window->label();
    return nullptr;
  }
  // Files dragged over a window reach its page as events; a drop on a page
  // of the application's own admits them to the file-system scope. Such a
  // page's own HTML drag and drop hears of them too, and gets the drop's
  // files to read; a page of another origin gets nothing of them. (A drag
  // the app itself began never comes here: see take_file_drops.)
  void dragged(gtk::GtkWebviewWindow& window, const DragEvent& event) {
    const bool local = is_local_page(window.view());
    if (event.kind == DragEvent::Kind::drop && file_scope_ && local)
      admit_dropped_paths(*file_scope_, event.paths);
    (void)events_->emit_to(window.label(), drag_event_name(event.kind), drag_payload(event));
    if (!local) return;
    const calls::PageRef page = core_.sessions().current(window.label());
    std::uint64_t drop = 0;
    std::string files = "[]";
    if (event.kind == DragEvent::Kind::drop) {
      std::vector<DroppedFile> given = page_files(event.paths, linux::mime_type_by_name);
      files = page_files_json(given);
      drop = dropped_->keep(page, std::move(given));
    }
    if (auto message = page_drag_message(event, drop, files))
      (void)window.eval(page_drag_script(page.document, *message));
  }
  void drag_began(gtk::GtkWebviewWindow& window) {
    if (is_local_page(window.view()))
      (void)window.eval(page_drag_script(core_.sessions().current(window.label()).document, kPageDragBegan));
  }
  // Whether `url` is one of the application's own pages.
  bool is_local_url(std::string_view url) const {
    const auto parsed = parse_absolute_url(url);
    return parsed && context_.access->is_local(parsed->origin());
  }
  bool is_local_page(WebKitWebView* view) const {
    const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
    return uri && is_local_url(uri);
  }
  // What the core asks of the engine.
  void run_script(std::string_view label, std::string script, std::function<void()> ran) override {
    auto* window = window_of(label);
    if (!window) {
      if (ran) ran();
      return;
    }
    (void)window->eval_then(std::move(script), std::move(ran));
  }
  void post_to_main(std::function<void()> work) override {
    using Work = std::function<void()>;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) {
          linux::guarded([data] { (*static_cast<Work*>(data))(); });
          return G_SOURCE_REMOVE;
        },
        linux::hand_over(std::make_unique<Work>(std::move(work))), linux::destroy_handed<Work>);
  }

  Context context_;
  std::shared_ptr<core::EventHub> events_;
  core::ShellCore core_;
  Environment environment_;  // made in start(), before any call
  gtk::WindowIcon icon_;
  linux::GLibPtr<GMainLoop, g_main_loop_unref> loop_{g_main_loop_new(nullptr, FALSE)};
  std::unique_ptr<Router> router_;
  std::unique_ptr<gtk::SchemeTransport> transport_;
  std::unique_ptr<gtk::ContentScheme> content_;
  std::unique_ptr<gtk::SystemTheme> theme_;
  gtk::GtkDialogs dialogs_{[this](std::string_view label) -> GtkWindow* {
    auto* window = window_of(label);
    return window ? window->window() : nullptr;
  }};
  gtk::GtkNativeMenus menus_{[this](std::string_view label) { return window_of(label); }};
  std::shared_ptr<FileScope> file_scope_;
  std::shared_ptr<DroppedFiles> dropped_ = std::make_shared<DroppedFiles>();
  std::shared_ptr<LaunchRequests> launches_;
  gtk::Downloads downloads_{{
      .dialogs = &dialogs_,
      .queue = &core_.dialog_queue(),
      .sessions = &core_.sessions(),
      .started_by_user =
          [this](WebKitWebView* view, std::string_view url) {
            const std::string* label = label_of(view);
            auto* window = label ? window_of(*label) : nullptr;
            return window && window->user_started_download(url);
          },
      .label_of = [this](WebKitWebView* view) { return label_of(view); },
      .shows_local_page = [this](WebKitWebView* view) { return is_local_page(view); },
      .admit =
          [this](const std::string& path) {
            if (file_scope_) file_scope_->allow_file(path);
          },
      .download_folder =
          [] {
            const SystemFolders folders = linux::system_folders();
            return folders.downloads.value_or(folders.home);
          },
      .packaged_file = [this](std::string_view url) -> Result<std::string> {
        const auto parsed = parse_absolute_url(url);
        if (!parsed || context_.content_folder.empty()) return fail("not a packaged page");
        const std::string path = parsed->path_and_rest.substr(0, parsed->path_and_rest.find_first_of("?#"));
        ZORVA_TRY(PageFile file, load_page_file(context_.content_folder, path));
        return std::move(file.bytes);
      },
      .save = [this](const std::string& path, std::string_view bytes) -> Result<void> {
        return save_file_ ? save_file_(path, bytes) : fail("nothing saves files");
      },
      .tell_page =
          [this](const std::string& label, const std::string& text) {
            if (auto* window = window_of(label)) (void)window->eval("console.warn(" + json::quoted(text) + ");");
          },
      .record = state_file("downloads-in-progress"),
  }};
  linux::DesktopNotifications notifications_{{.app_name = context_.identity.product_name,
                                              .icon = context_.identity.identifier,
                                              .desktop_entry = context_.identity.identifier}};
  std::vector<std::unique_ptr<gtk::GtkWebviewWindow>> windows_;
  linux::StatusNotifierTray tray_;  // after the windows, which its standard menu items act on
  int open_windows_ = 0;
  bool spelling_on_ = false;
  // What a page's load and the dictionaries leave free in the heap goes back
  // to the system once they are done.
  linux::HeapTrim heap_trim_;
  // Every window's, in each frame, at document start.
  linux::GLibPtr<WebKitUserScript, webkit_user_script_unref> page_script_;
  std::unique_ptr<gtk::MessageTransport> messages_;
  gtk::WebviewSetup window_setup_;
  gtk::GtkWebviewWindow::Events window_events_;
  SetupHook setup_hook_;
  StateWriter write_state_;
  FileSaver save_file_;
};

Result<void> GtkApp::start(Builder builder) {
  environment_ = Environment{.folders = linux::system_folders(),
                             .identifier = context_.identity.identifier,
                             .content_folder = context_.content_folder};
  theme_ = std::make_unique<gtk::SystemTheme>(
      [this](Theme theme) { (void)events_->emit(kThemeChangedEvent, json::quoted(theme_name(theme))); });

  // Made now the application exists, before any page can call.
  std::vector<calls::Service> services = builder.make_services(*this);
  // In every frame, as in every page: a frame of the app's own origin gets the
  // services' page scripts (alert, confirm) too, and the grant refuses any
  // other frame's calls, as it does a page of another origin.
  page_script_.reset(webkit_user_script_new(document_start_script(services).c_str(),
                                            WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));

  // The page's transport reads a drop's files for the page's own drop event.
  builder.own_commands.push_back(read_dropped_file_command(dropped_));
  core_.keep_with_sessions(std::weak_ptr<core::SessionStore>(dropped_));
  router_ = std::make_unique<Router>(context_.access, std::move(builder.own_commands), std::move(services), handle(),
                                     &core_.resources(), &core_.sessions());
  // A call is stamped on arrival with the document its window shows, as a
  // message is (transport/message_endpoint.cpp).
  transport_ = std::make_unique<gtk::SchemeTransport>(webkit_web_context_get_default(), *router_, core_.sessions(),
                                                      [this](WebKitWebView* view) -> std::optional<calls::PageRef> {
                                                        const std::string* label = label_of(view);
                                                        if (!label) return std::nullopt;
                                                        return core_.sessions().current(*label);
                                                      });
  messages_ = std::make_unique<gtk::MessageTransport>(*router_, core_.sessions(), transport_->bulk());
  // The large answers a page never fetched and the answers held for it go with its session.
  if (transport_->bulk()) core_.keep_with_sessions(*transport_->bulk());
  core_.keep_with_sessions(*messages_);
  gtk::MessageTransport::load_module(
      webkit_web_context_get_default(), context_.web_process_folder,
      {std::string(kContentScheme), context_.start_url.origin(), context_.custom_protocols});
  if (!context_.content_folder.empty())
    content_ = std::make_unique<gtk::ContentScheme>(webkit_web_context_get_default(), context_.content_folder);

  file_scope_ = builder.file_scope;
  launches_ = builder.launches;
  gtk::keep_cookies(webkit_network_session_get_default());
  downloads_.watch(webkit_network_session_get_default());
  if (context_.automation)
    downloads_.watch(webkit_web_context_get_network_session_for_automation(webkit_web_context_get_default()));
  const RenderingChoice rendering = choose_start_rendering();
  window_setup_ = {.scripts = nullptr,  // each window's own, made with it
                   .development = context_.development,
                   .icon = &icon_,
                   .dialogs = &dialogs_,
                   .queue = &core_.dialog_queue(),
                   .sessions = &core_.sessions(),
                   .automation = context_.automation,
                   .notifications = &notifications_,
                   .rendering = rendering.rendering,
                   .rendering_forced = rendering.forced};
  window_events_ = {
      // Each document is a page session: what it held ends with it.
      .committed = [this](gtk::GtkWebviewWindow& window) { (void)core_.document_committed(window.label()); },
      .page_ended = [this](gtk::GtkWebviewWindow& window) { core_.document_ended(window.label()); },
      .loaded = [this](gtk::GtkWebviewWindow&) { heap_trim_.soon(); },
      // Dictionaries take the main thread a while and hold megabytes: they
      // load when the user is first about to type text the engine checks, not
      // at start-up, and never in a session with none (a code editor's).
      .editing =
          [this](gtk::GtkWebviewWindow&) {
            if (std::exchange(spelling_on_, true)) return;
            gtk::check_spelling(webkit_web_context_get_default());
            heap_trim_.soon();  // loading them frees megabytes among what they keep
          },
      .leaving = [this](gtk::GtkWebviewWindow& window) { remember(window); },
      .closed =
          [this](gtk::GtkWebviewWindow& window) {
            core_.document_ended(window.label());
            if (--open_windows_ == 0) g_main_loop_quit(loop_.get());
          },
      .drag_began = [this](gtk::GtkWebviewWindow& window) { drag_began(window); },
      .dragged = [this](gtk::GtkWebviewWindow& window, const DragEvent& event) { dragged(window, event); },
      .is_local = [this](std::string_view url) { return is_local_url(url); },
      .allows = [this](EnginePermission permission,
                       const PermissionAsker& asker) { return context_.access->allows(permission, asker); },
      .drawing_in_software = [this](gtk::GtkWebviewWindow&) { remember_software_rendering(); },
  };
  setup_hook_ = std::move(builder.setup);
  write_state_ = std::move(builder.write_state);
  save_file_ = std::move(builder.save_file);
  if (context_.automation) {
    await_automation();
    return {};
  }
  return open_windows();
}

Result<void> GtkApp::open_windows() {
  for (const WindowConfig& config : context_.windows) {
    if (!config.create) continue;
    ++open_windows_;
    // A content manager per window: a script message names no web view, its manager does.
    const linux::GObjectPtr<WebKitUserContentManager> scripts(webkit_user_content_manager_new());
    webkit_user_content_manager_add_script(scripts.get(), page_script_.get());
    gtk::WebviewSetup setup = window_setup_;
    setup.scripts = scripts.get();
    // The main window comes back as the user left it.
    WindowConfig made = config;
    const std::optional<WindowMemory> memory = config.label == "main" ? recall_window() : std::nullopt;
    if (memory) {
      made.width = static_cast<double>(memory->width);
      made.height = static_cast<double>(memory->height);
      made.maximized = memory->maximized;
      made.fullscreen = memory->fullscreen;
    }
    // Never larger than the screen it opens on, whatever the scale.
    const std::optional<PhysicalPosition> place = memory ? memory->position : std::nullopt;
    made = gtk::fitted_to_screen(std::move(made), place);
    windows_.push_back(std::make_unique<gtk::GtkWebviewWindow>(
        made, setup, resolve_page_url(context_.start_url, config.url).text(), window_events_));
    messages_->attach(windows_.back()->view(), config.label);
    if (memory) windows_.back()->restore(*memory);
    gtk::keep_on_screen(*windows_.back(), place);
  }
  if (setup_hook_) {
    if (auto ok = setup_hook_(*this); !ok) return fail("setup hook failed: " + ok.error().text);
  }
  launched(context_.launch);
  gtk::name_for_assistive_technologies(gdk_display_get_default(), context_.program_name,
                                       context_.identity.product_name);
  return {};
}

// Under WebDriver the windows wait for the session, which drives the `main` window.
void GtkApp::await_automation() {
  gtk::serve_automation(webkit_web_context_get_default(), context_.identity, [this]() -> WebKitWebView* {
    if (windows_.empty()) {
      if (auto opened = open_windows(); !opened) std::fprintf(stderr, "%s\n", opened.error().text.c_str());
    }
    const auto* main = window_of("main");
    return main ? main->view() : nullptr;  // one window only
  });
}

}  // namespace

Result<int> run(Builder builder, Context context) {
  linux::note_main_thread();
  gtk::prefer_portal_file_chooser();
  // Before the toolkit starts: windows take their class from the program name
  // (the identifier is never registered as an application id), and recent-file
  // records and dialogs name the application.
  if (!context.program_name.empty()) g_set_prgname(context.program_name.c_str());
  g_set_application_name(context.identity.product_name.c_str());
  // One app per user: a second launch brings this one's window forward and ends.
  // What this launch was asked to open goes with it.
  std::unique_ptr<linux::SingleInstance> instance;
  if (!context.automation) {
    instance = linux::claim_app_instance(context.identity.identifier, encode_launch(context.launch));
    if (!instance) return 0;
  }
  if (!gtk_init_check()) {
    const char* display = std::getenv("DISPLAY");
    return fail(std::string("cannot open display: ") + (display ? display : ""));
  }
  // Only the launch that holds the claim carries the engine's folders over (a
  // second launch would remove the first one's copy under way), and before
  // any view of the engine uses the new folders.
  if (instance && !context.program_name.empty())
    gtk::carry_over_engine_folders(context.program_name, context.identity.product_name);
  // Lives until the process ends, never destroyed: watcher threads may still
  // hold its event hub, and the process ends without running destructors.
  GtkApp* app = std::make_unique<GtkApp>(std::move(context), builder).release();
  if (auto started = app->start(std::move(builder)); !started) return std::unexpected(started.error());
  if (instance)
    instance->listen([app](const linux::Handover& handover) {
      app->bring_forward(handover.token);
      if (auto launch = decode_launch(handover.launch)) app->launched(*launch);
    });
  app->run_loop();
  return 0;
}

}  // namespace zorva::shell
