#pragma once
// A backend that holds everything in memory, for unit tests of the services:
// windows with the sizes and states a test gives them, dialogs that answer
// what the test scripted, and menus and tray icons that are only recorded.
// It runs the same core as the real backend (page sessions, what ends with
// them, event delivery); the test reports the engine's events to it. Nothing
// is shown; no display is needed.

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/core/shell_core.h"
#include "shell/core/event_hub.h"

namespace zorva::shell::fake {

class FakeWindow final : public WebviewWindow {
 public:
  explicit FakeWindow(WindowConfig config);

  const std::string& label() const override { return config_.label; }
  Result<void> eval(std::string script) override;
  void run_at_document_start(std::string script) override { document_start.push_back(std::move(script)); }
  const WindowConfig& config() const override { return config_; }
  // The app's own page's title, as the real window words it.
  std::string title() const override;
  void set_title(std::string title) override { page_title = std::move(title); }
  PhysicalSize inner_size() const override { return size; }
  PhysicalSize outer_size() const override { return {size.width, size.height + kFrameHeight}; }
  Result<PhysicalPosition> inner_position() const override;
  Result<PhysicalPosition> outer_position() const override;
  double scale_factor() const override { return scale; }
  WindowFlags flags() const override { return state; }
  std::optional<Monitor> current_monitor() const override { return monitor; }
  void toggle_maximize() override { state.maximized = !state.maximized; }
  PhysicalPosition webview_position() const override { return {}; }
  PhysicalSize webview_size() const override { return size; }
  Result<void> toggle_devtools() override;
  // Refused with kNoPressHeld unless `press_held`, which it spends; the drag
  // then waits in `drags` until the test ends it.
  Result<void> start_file_drag(FileDrag drag, std::function<void(DragOutcome)> ended) override;
  // As the drop site being done with the latest drag, or it ending without a drop.
  void end_drag(DragOutcome outcome);

  // What the test sets and reads.
  static constexpr std::int64_t kFrameHeight = 30;
  PhysicalSize size;
  std::optional<PhysicalPosition> position;  // none: the display server keeps it
  double scale = 1;
  WindowFlags state{.visible = true};
  std::optional<Monitor> monitor;
  bool devtools_offered = true, devtools_open = false;
  std::vector<std::string> evaluated, document_start;
  std::string page_title;   // as the page set it
  bool press_held = false;  // a pointer button down over the window in a press no drag has taken
  std::vector<FileDrag> drags;

 private:
  WindowConfig config_;
  std::function<void(DragOutcome)> drag_ended_;
};

class FakeDialogs final : public Dialogs {
 public:
  // Answered at once, so there is never one to close, unless the test holds
  // the answers: then a message waits until closed (answered as cancelled).
  CloseDialog show_message(std::string_view window, MessageDialog dialog,
                           std::function<void(std::size_t)> done) override;
  CloseDialog show_file(std::string_view window, FileDialog dialog,
                        std::function<void(std::optional<std::vector<std::string>>)> done) override;

  // Answers in order; with none left a dialog is cancelled.
  std::deque<std::size_t> button_answers;
  std::deque<std::optional<std::vector<std::string>>> file_answers;
  std::vector<MessageDialog> messages;
  std::vector<FileDialog> choosers;
  bool hold_answers = false;
  std::size_t closed = 0;  // held messages closed unanswered
};

class FakeMenus final : public NativeMenus {
 public:
  void on_activated(Activated activated) override { activated_ = std::move(activated); }
  Result<void> popup(std::string_view window, const std::vector<NativeMenuItem>& items,
                     std::optional<PhysicalPosition> at) override;
  void close_popup(std::string_view window) override { closed_popups.emplace_back(window); }
  Result<void> set_menu_bar(std::string_view window, std::optional<std::vector<NativeMenuItem>> items) override;
  // As the user choosing an item.
  void activate(std::string_view window, std::string_view id, std::optional<bool> checked = std::nullopt);

  struct Popup {
    std::string window;
    std::vector<NativeMenuItem> items;
    std::optional<PhysicalPosition> at;
  };
  std::vector<Popup> popups;
  std::vector<std::string> closed_popups;  // the windows whose context menu was closed
  std::map<std::string, std::vector<NativeMenuItem>, std::less<>> menu_bars;

 private:
  Activated activated_;
};

class FakeTray final : public NativeTray {
 public:
  Result<void> add(const TrayIcon& icon) override;
  Result<void> update(const TrayIcon& icon) override;
  void remove(std::string_view id) override;
  void on_click(Clicked clicked) override { clicked_ = std::move(clicked); }
  void on_menu_chosen(Chosen chosen) override { chosen_ = std::move(chosen); }
  // As the user clicking an icon.
  void click(const TrayClick& click) const;

  bool host_running = true;  // without one, adding fails as it does with no tray host
  std::map<std::string, TrayIcon, std::less<>> icons;

 private:
  Clicked clicked_;
  Chosen chosen_;
};

// Stores of the core's for a test, made anew.
core::ShellCore::Stores fresh_stores();

class FakeApp final : public App, private core::Engine {
 public:
  // The core runs over `stores`, which the test may read as it goes.
  explicit FakeApp(Context context, core::ShellCore::Stores stores = fresh_stores());

  WebviewWindow* get_webview_window(std::string_view label) override;
  std::vector<std::string> window_labels() const override;
  calls::AppHandle handle() override { return calls::AppHandle(events_); }
  const Context& context() const override { return context_; }
  std::vector<Monitor> monitors() const override { return screens; }
  std::optional<Monitor> primary_monitor() const override;
  Result<PhysicalPosition> cursor_position() const override;
  Theme theme() const override { return system_theme; }
  const Environment& environment() const override { return environment_value; }
  Dialogs& dialogs() override { return dialogs_; }
  core::ShellCore& core() override { return core_; }
  NativeMenus& menus() override { return menus_; }
  NativeTray& tray() override { return tray_; }

  // The windows of the context, made as the backend would make them.
  FakeWindow& window(std::string_view label);
  FakeDialogs& fake_dialogs() { return dialogs_; }
  FakeMenus& fake_menus() { return menus_; }
  FakeTray& fake_tray() { return tray_; }
  // Runs what the core left for the main loop (event deliveries), until none is left.
  void run_main_loop();

  std::vector<Monitor> screens;
  std::optional<PhysicalPosition> pointer;  // none: the display server keeps it
  Theme system_theme = Theme::light;
  Environment environment_value;  // the context's identity and content folder at first

 private:
  // Scripts go to the window's list of evaluated ones, and have run at once.
  void run_script(std::string_view window, std::string script, std::function<void()> ran) override;
  void post_to_main(std::function<void()> work) override;

  Context context_;
  std::shared_ptr<core::EventHub> events_;
  std::vector<std::unique_ptr<FakeWindow>> windows_;
  FakeDialogs dialogs_;
  FakeMenus menus_;
  std::mutex posted_mutex_;
  std::vector<std::function<void()>> posted_;  // guarded by posted_mutex_
  core::ShellCore core_;                       // after what it may ask for
  FakeTray tray_;
};

}  // namespace zorva::shell::fake
