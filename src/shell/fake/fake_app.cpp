/*
 * Stands in for the windowing backend in memory: calls from services change plain fields or append
 * to lists, which a test sets beforehand and reads afterwards. User actions run the other way, as
 * the test calls methods such as end_drag, activate or click, which run the callback stored
 * earlier. FakeApp owns the windows, dialogs, menus and tray and serves as the engine under the
 * shell core. Scripts from the core reach a window immediately, while work posted for the main
 * thread waits until the test calls run_main_loop.
 */
#include "shell/fake/fake_app.h"

#include <algorithm>
#include <utility>

#include "shell/window_title.h"

namespace zorva::shell::fake {

// The casts drop any fraction, so a configured width of 800.9 gives 800.
FakeWindow::FakeWindow(WindowConfig config)
    : size{static_cast<std::int64_t>(config.width), static_cast<std::int64_t>(config.height)},
      config_(std::move(config)) {}

Result<void> FakeWindow::eval(std::string script) {
  evaluated.push_back(std::move(script));
  return {};
}

// The content starts below the frame: with the window at (100, 50) this gives (100, 80).
Result<PhysicalPosition> FakeWindow::inner_position() const {
  if (!position) return fail(kNoPositions);
  return PhysicalPosition{position->x, position->y + kFrameHeight};
}

Result<PhysicalPosition> FakeWindow::outer_position() const {
  if (!position) return fail(kNoPositions);
  return *position;
}

std::string FakeWindow::title() const {
  return window_title({.product = config_.title, .page = page_title, .origin = {}, .own_page = true});
}

Result<void> FakeWindow::toggle_devtools() {
  if (!devtools_offered) return fail(kNoDevtools);
  devtools_open = !devtools_open;
  return {};
}

Result<void> FakeWindow::start_file_drag(FileDrag drag, std::function<void(DragOutcome)> ended) {
  // The exchange clears the press as it tests it, so a second drag fails until the test sets
  // press_held again.
  if (!std::exchange(press_held, false)) return fail(kNoPressHeld);
  drags.push_back(std::move(drag));
  drag_ended_ = std::move(ended);
  return {};
}

void FakeWindow::end_drag(DragOutcome outcome) {
  // The callback is taken out before it runs, so a repeated call does nothing and a callback that
  // starts a new drag does not lose the new one's handler.
  if (drag_ended_) std::exchange(drag_ended_, nullptr)(outcome);
}

CloseDialog FakeDialogs::show_message(std::string_view, MessageDialog dialog, std::function<void(std::size_t)> done) {
  std::size_t pressed = dialog.cancel;
  if (!button_answers.empty()) {
    pressed = button_answers.front();
    button_answers.pop_front();
  }
  // Copied out because the next line moves the dialog away, and the held closure needs it later.
  const std::size_t cancel = dialog.cancel;
  messages.push_back(std::move(dialog));
  // A held message still uses up its scripted answer, but done hears only the cancel button, and
  // only once the returned closer is called.
  if (hold_answers)
    return [this, done = std::move(done), cancel] {
      ++closed;
      done(cancel);
    };
  done(pressed);
  return [] {};
}

CloseDialog FakeDialogs::show_file(std::string_view, FileDialog dialog,
                                   std::function<void(std::optional<std::vector<std::string>>)> done) {
  std::optional<std::vector<std::string>> chosen;
  if (!file_answers.empty()) {
    chosen = std::move(file_answers.front());
    // Popped before done runs, so a chooser opened from within done gets the next answer.
    file_answers.pop_front();
  }
  choosers.push_back(std::move(dialog));
  done(std::move(chosen));
  return [] {};
}

Result<void> FakeMenus::popup(std::string_view window, const std::vector<NativeMenuItem>& items,
                              std::optional<PhysicalPosition> at) {
  popups.push_back({std::string(window), items, at});
  return {};
}

Result<void> FakeMenus::set_menu_bar(std::string_view window, std::optional<std::vector<NativeMenuItem>> items) {
  // An empty list is stored as a bar without items; only nullopt takes the window's entry away.
  if (items) {
    menu_bars.insert_or_assign(std::string(window), std::move(*items));
  } else if (const auto found = menu_bars.find(window); found != menu_bars.end()) {
    menu_bars.erase(found);
  }
  return {};
}

void FakeMenus::activate(std::string_view window, std::string_view id, std::optional<bool> checked) {
  if (activated_) activated_(window, id, checked);
}

Result<void> FakeTray::add(const TrayIcon& icon) {
  if (!host_running) return fail("no tray host is running");
  icons.insert_or_assign(icon.id, icon);
  return {};
}

Result<void> FakeTray::update(const TrayIcon& icon) {
  // An id not added before is inserted here too, whatever host_running says.
  icons.insert_or_assign(icon.id, icon);
  return {};
}

void FakeTray::remove(std::string_view id) {
  if (const auto found = icons.find(id); found != icons.end()) icons.erase(found);
}

void FakeTray::click(const TrayClick& click) const {
  if (clicked_) clicked_(click);
}

core::ShellCore::Stores fresh_stores() {
  // The resource table and the core must share this one sessions object.
  auto sessions = std::make_shared<calls::PageSessions>();
  return {.sessions = sessions,
          .events = std::make_shared<core::EventHub>(),
          .resources = std::make_shared<calls::ResourceTable>(sessions)};
}

// Members initialise in the header's order: environment_value copies from the context before it is
// moved, and events_ copies its pointer before stores moves into the core.
FakeApp::FakeApp(Context context, core::ShellCore::Stores stores)
    : environment_value{.identifier = context.identity.identifier, .content_folder = context.content_folder},
      context_(std::move(context)),
      events_(stores.events),
      core_(*this, std::move(stores)) {
  for (const WindowConfig& config : context_.windows)
    if (config.create) windows_.push_back(std::make_unique<FakeWindow>(config));
}

void FakeApp::run_script(std::string_view window, std::string script, std::function<void()> ran) {
  if (auto* found = get_webview_window(window)) (void)found->eval(std::move(script));
  // Runs even when no window has that label, so the core is not left waiting.
  if (ran) ran();
}

void FakeApp::post_to_main(std::function<void()> work) {
  std::lock_guard lock(posted_mutex_);
  posted_.push_back(std::move(work));
}

void FakeApp::run_main_loop() {
  for (;;) {
    std::vector<std::function<void()>> work;
    {
      std::lock_guard lock(posted_mutex_);
      // Swapping the batch out lets jobs run unlocked, so they may post more: if A posts C while B
      // is queued, the order is A, B, C.
      work.swap(posted_);
    }
    if (work.empty()) return;
    for (auto& run : work) run();
  }
}

WebviewWindow* FakeApp::get_webview_window(std::string_view label) {
  const auto found = std::ranges::find_if(windows_, [&](const auto& window) { return window->label() == label; });
  return found == windows_.end() ? nullptr : found->get();
}

std::vector<std::string> FakeApp::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& window : windows_) labels.push_back(window->label());
  return labels;
}

std::optional<Monitor> FakeApp::primary_monitor() const {
  if (screens.empty()) return std::nullopt;
  return screens.front();
}

Result<PhysicalPosition> FakeApp::cursor_position() const {
  if (!pointer) return fail(kNoPositions);
  return *pointer;
}

// The label must belong to a window that was created, since the lookup result is dereferenced
// unchecked; the cast holds because windows_ stores FakeWindow objects.
FakeWindow& FakeApp::window(std::string_view label) { return *static_cast<FakeWindow*>(get_webview_window(label)); }

}  // namespace zorva::shell::fake
