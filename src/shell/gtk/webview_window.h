#pragma once
// One toplevel window holding one web view, made from a window entry of the
// configuration. Main thread only.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calls/page_session.h"
#include "shell/user_gestures.h"
#include "shell/app.h"
#include "shell/context.h"
#include "shell/crash_recovery.h"
#include "shell/core/dialog_queue.h"
#include "shell/dialogs.h"
#include "shell/drops.h"
#include "shell/gtk/file_drag_gtk.h"
#include "shell/gtk/find_bar.h"
#include "shell/gtk/zoom_badge.h"
#include "shell/linux/glib_ptr.h"
#include "shell/lost_page.h"
#include "shell/linux/desktop_notifications.h"
#include "shell/linux/glib_ptr.h"
#include "shell/gtk/window_icon.h"
#include "shell/rendering_watch.h"
#include "shell/window_keys.h"
#include "shell/window_memory.h"

namespace zorva::shell::gtk {

// What every window's web view shares.
struct WebviewSetup {
  WebKitUserContentManager* scripts = nullptr;  // document-start scripts
  bool development = true;                      // web inspector on unless the entry says
  const WindowIcon* icon = nullptr;
  Dialogs* dialogs = nullptr;                            // asks before leaving a page that wants to be asked
  core::DialogQueue* queue = nullptr;                    // where those questions wait their turn
  const calls::PageSessions* sessions = nullptr;         // the document each window shows, whose dialogs end with it
  bool automation = false;                               // the view is a WebDriver session's
  linux::DesktopNotifications* notifications = nullptr;  // the page's notifications, in the app's name
  Rendering rendering = Rendering::hardware;             // how the engine draws the window's pages at first
  bool rendering_forced = false;                         // the user's word: kept whatever the engine does
};

class GtkWebviewWindow final : public WebviewWindow {
 public:
  struct Events {
    std::function<void(GtkWebviewWindow&)> committed;                  // a new document has committed
    std::function<void(GtkWebviewWindow&)> page_ended;                 // the page's process ended: its document is gone
    std::function<void(GtkWebviewWindow&)> loaded;                     // the top document has finished loading
    std::function<void(GtkWebviewWindow&)> editing;  // a field that checks spelling is about to be typed in
    std::function<void(GtkWebviewWindow&)> leaving;                    // the window goes: its state can still be read
    std::function<void(GtkWebviewWindow&)> closed;                     // the window is gone
    std::function<void(GtkWebviewWindow&)> drag_began;                 // files from elsewhere came over the view
    std::function<void(GtkWebviewWindow&, const DragEvent&)> dragged;  // files dragged over the view
    std::function<bool(std::string_view url)> is_local;                // one of the application's own pages
    std::function<bool(EnginePermission, const PermissionAsker&)> allows;  // the access policy's word
    std::function<void(GtkWebviewWindow&)> drawing_in_software;            // the engine could not draw with the GPU
  };

  // Creates the window, starts loading `address` and shows it as configured.
  GtkWebviewWindow(const WindowConfig& config, const WebviewSetup& setup, const std::string& address, Events events);
  GtkWebviewWindow(const GtkWebviewWindow&) = delete;
  GtkWebviewWindow& operator=(const GtkWebviewWindow&) = delete;

  const std::string& label() const override { return config_.label; }
  Result<void> eval(std::string script) override;
  void run_at_document_start(std::string script) override;
  // eval(), then `ran` (when given) once the page has run the script, or could
  // not: it is called whatever happened. A script held for the first commit
  // counts as run.
  Result<void> eval_then(std::string script, std::function<void()> ran);
  WebKitWebView* view() const { return view_; }  // null once the window is gone
  // Whether a click or key of the user's started a navigation in the last
  // second, as the engine reports it (a download is offered only then).
  // Whether a download of `url` comes of a navigation the user's click or key
  // started (each such navigation starts at most one).
  bool user_started_download(std::string_view url);
  GtkWindow* window() const { return window_; }  // null once the window is gone
  // Puts `bar` (a menu bar) above the web view, in place of any earlier one; null removes it.
  void set_menu_bar(GtkWidget* bar);  // hidden while the window is fullscreen

  const WindowConfig& config() const override { return config_; }
  std::string title() const override;
  void set_title(std::string title) override;
  PhysicalSize inner_size() const override;
  PhysicalSize outer_size() const override;
  Result<PhysicalPosition> inner_position() const override;
  Result<PhysicalPosition> outer_position() const override;
  double scale_factor() const override;
  WindowFlags flags() const override;
  std::optional<Monitor> current_monitor() const override;
  void toggle_maximize() override;
  PhysicalPosition webview_position() const override;
  PhysicalSize webview_size() const override;
  Result<void> toggle_devtools() override;
  Result<void> start_file_drag(FileDrag drag, std::function<void(DragOutcome)> ended) override;

  // What the window would come back as at the next start (webview_window_memory.cpp);
  // its place as last noted, which a window that is still shown can do now.
  WindowMemory remembered() const;
  void note_place();
  // Puts back the zoom of an earlier run and keeps its position as the
  // window's (keep_on_screen puts the window there); the window was made
  // with its size and state.
  void restore(const WindowMemory& memory);

 private:
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error, gpointer self);
  static void on_destroyed(GtkWidget* window, gpointer self);
  static gboolean on_close_request(GtkWindow* window, gpointer self);
  static void on_fullscreened(GObject* window, GParamSpec*, gpointer self);
  static gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
  // The page's window.print() (webview_window_print.cpp).
  void take_print_requests();
  static gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self);
  void print_in_turn(WebKitPrintOperation* operation);
  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self);
  static void on_input_origin(WebKitUserContentManager* scripts, JSCValue* origin, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  // Decides a navigation the engine asks about; true when it is not to go ahead.
  bool keep_out(WebKitNavigationAction* action, bool new_window);
  void go_back_from_foreign_page();
  // The title bar follows the document's title and origin (webview_window_title.cpp).
  void take_page_title();
  void title_committed();
  void show_title();
  // Hands `address` to the desktop; the user is told when nothing opens it.
  void hand_to_desktop(const std::string& address);
  // The page's process ending, or not answering for a while (webview_recovery.cpp).
  void take_page_ends();
  static void on_page_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
  void reload_after(PageEnd end);
  void ask_after_repeated_end(PageEnd end);
  void responsiveness_changed();
  void ask_about_hung_page_in(std::chrono::milliseconds wait);
  void ask_about_hung_page();
  void forget_hung_page();
  // A page brought back must show it is back: its document parsed with its
  // scripts run, or a call of its own, in a while.
  void expect_return(PageEnd end, int missed = 0);
  void came_back();
  void missed_return();
  void show_lost_page(PageEnd end);
  bool took_lost_page_choice(std::string_view address);  // one of its buttons went to `address`
  // Software rendering for an engine that cannot draw with the GPU here (webview_rendering.cpp).
  void take_rendering();
  void await_first_paint();
  void first_paint_overdue();
  void judge_first_paint();
  void stop_awaiting_first_paint();
  void draw_in_software();
  // Whether the end of the page's process was the rendering watch's to handle.
  bool rendering_took_end(PageEnd end, WebKitWebProcessTerminationReason reason);
  // Calls `then` once, `wait` from now, unless the wait held in `timer` is
  // removed first; `timer` is 0 again by the time `then` runs.
  void after(std::chrono::milliseconds wait, guint& timer, void (GtkWebviewWindow::*then)());
  // One of the window's own questions, through the application's one queue of dialogs.
  CloseDialog show_own(MessageDialog dialog, std::function<void(std::size_t pressed)> answer);
  // Puts the document-start scripts in place: the window's own, and for the
  // next document only, `once`.
  void install_document_scripts(const std::string& once = {});
  void take_file_drops();
  // The pointer's presses and releases, which a drag out starts from (webview_window_drag_out.cpp).
  void note_pointer(GdkEvent* event);
  void cancel_drag_out();
  // Zoom, find, fullscreen and reload from the keyboard and the wheel (webview_window_keys.cpp).
  void take_window_keys();
  void act(WindowKey key);
  void set_zoom(double level);
  void zoom_to(double level);  // as set_zoom, showing the level
  void report_drag(DragEvent::Kind kind, double x, double y, const GValue* files);
  void tell_enter(const GValue* files);
  GdkSurface* surface() const;
  PhysicalSize physical(int width, int height) const;

  WindowConfig config_;
  GtkWindow* window_ = nullptr;  // owned by GTK; null once gone
  GtkBox* content_ = nullptr;    // the menu bar, if any, above the web view
  GtkWidget* menu_bar_ = nullptr;
  std::unique_ptr<FindBar> find_bar_;      // between the menu bar and the web view
  std::unique_ptr<ZoomBadge> zoom_badge_;  // over the web view
  Events events_;
  WebKitWebView* view_ = nullptr;  // owned by its window, which GTK owns
  bool committed_ = false;
  std::string document_address_;           // the shown document's, as it committed
  std::string document_origin_;            // the origin its title names (window_title.h document_origin)
  std::optional<std::string> page_title_;  // set through the page API since the document's last own title
  bool told_unreachable_ = false;          // said on standard error that the start address does not answer
  bool devtools_open_ = false;
  bool input_in_own_frame_ = false;  // the frame the user last clicked or typed in is one of the app's own
  // The frame the user last clicked or typed in is known to be of another
  // origin. Not the opposite of the above: until the page's word on an input
  // arrives, neither is known, and a click is not refused for that.
  bool input_in_foreign_frame_ = false;
  std::uint64_t input_serial_ = 0;  // presses of keys and buttons so far
  // When the engine last saw a navigation that the user's gesture started.
  UserGestures gestures_;                      // the navigations the user's clicks and keys started, the press held
  linux::GObjectPtr<GdkDevice> press_device_;  // the pointer of the latest press, and where it went down
  double press_x_ = 0, press_y_ = 0;
  std::weak_ptr<OutgoingDrag> drag_out_;           // the drag of files the page started last, while it lasts
  std::uint64_t input_spent_ = ~std::uint64_t{0};  // the press an address last went to the desktop for
  bool may_close_ = false;                         // the page has agreed to go (or had nothing to ask)
  bool asking_to_close_ = false;                   // inside the window's close request
  Dialogs* dialogs_ = nullptr;
  core::DialogQueue* queue_ = nullptr;
  const calls::PageSessions* sessions_ = nullptr;
  std::string home_address_;               // the start address, where Alt+Home goes
  std::vector<std::string> held_;          // scripts handed over before the first commit
  std::string document_start_;             // run_at_document_start's scripts, in order
  WebKitUserScript* installed_ = nullptr;  // their user script in the view's content manager
  bool once_installed_ = false;            // it holds a script for the next document only
  CrashRecovery recovery_;
  // A page that does not answer: the wait before asking about it, and the question.
  guint hung_timer_ = 0;
  bool asking_hung_ = false;  // up, or waiting its turn
  CloseDialog withdraw_hung_;
  bool ending_hung_page_ = false;  // the user chose to end its process: that end is no crash
  // Waiting for a page brought back to show it is back, and how often it did not.
  guint return_timer_ = 0;
  int missed_returns_ = 0;
  PageEnd return_end_ = PageEnd::ended;          // what the page is coming back from
  std::optional<LostPageChoices> lost_choices_;  // the window's own page is up for the page that was at:
  std::string lost_address_;
  PageEnd lost_end_ = PageEnd::ended;
  linux::GObjectPtr<GCancellable> gone_{g_cancellable_new()};  // cancelled as the view goes
  RenderingWatch rendering_;
  guint first_paint_timer_ = 0;         // a committed document that has not drawn yet
  std::uint64_t first_paint_wait_ = 0;  // which wait a probe of the page's process answers for
  bool ending_for_software_ = false;    // its process is ended to start again in software: no crash
  WindowMemory restored_;               // what the window was made from, where an earlier run left it
  // A drag that has entered and is not told yet: its paths are still being read.
  struct Entering {
    double x = 0, y = 0;
    int moves = 0;
  };
  static constexpr int kMovesBeforeEnter = 5;  // told without its paths after as many moves
  std::optional<Entering> entering_;
  double zoom_ = 1.0;  // the page's zoom, as the user set it (the engine forgets it once the page closes)
  std::optional<PhysicalPosition> last_place_;  // the frame's, when last asked to close (or as restored)
};

}  // namespace zorva::shell::gtk
