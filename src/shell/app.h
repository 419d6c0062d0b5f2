#pragma once
// The running application as the setup hook and services see it: the
// platform interfaces that each backend implements.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "calls/app_handle.h"
#include "shell/context.h"
#include "shell/core/shell_core.h"
#include "shell/dialogs.h"
#include "shell/file_drag.h"
#include "shell/native_menus.h"
#include "shell/native_tray.h"
#include "shell/system_folders.h"
#include "shell/window_state.h"

namespace zorva::shell {

// A window with a web view. Main thread only.
class WebviewWindow {
 public:
  virtual ~WebviewWindow() = default;
  virtual const std::string& label() const = 0;
  // Runs `script` in the page. Scripts handed over before the first page has
  // committed are held and run, in order, in the first page that commits.
  // Fails only when the request cannot be delivered.
  virtual Result<void> eval(std::string script) = 0;
  // Runs `script` in the page's own world at the start of every document the
  // window loads from now on (its top frame), before any script of the page.
  virtual void run_at_document_start(std::string script) = 0;

  // The entry of the configuration the window was made from.
  virtual const WindowConfig& config() const = 0;
  virtual std::string title() const = 0;
  // The page's title for the window, until the document's own title next
  // changes; empty: the app's name (window_title.h words what is shown).
  virtual void set_title(std::string title) = 0;
  // The content area, and the whole window with its frame.
  virtual PhysicalSize inner_size() const = 0;
  virtual PhysicalSize outer_size() const = 0;
  // Fails where the windowing system keeps positions from its clients.
  virtual Result<PhysicalPosition> inner_position() const = 0;
  virtual Result<PhysicalPosition> outer_position() const = 0;
  virtual double scale_factor() const = 0;
  virtual WindowFlags flags() const = 0;
  // The monitor showing most of the window; none before it is shown.
  virtual std::optional<Monitor> current_monitor() const = 0;
  virtual void toggle_maximize() = 0;

  // The web view inside the window: its place in the content area and size.
  virtual PhysicalPosition webview_position() const = 0;
  virtual PhysicalSize webview_size() const = 0;
  // Opens the developer tools, or closes them when open; fails where the
  // build does not offer them.
  virtual Result<void> toggle_devtools() = 0;

  // Starts dragging the files out of the window from the press of a pointer
  // button that the user holds down over it now; fails with kNoPressHeld
  // otherwise. `ended` is called once, when the drop site is done with them
  // or the drag ends without a drop (the window closing included).
  virtual Result<void> start_file_drag(FileDrag drag, std::function<void(DragOutcome)> ended) = 0;
};

// What file work needs of the system: the user's folders and where the
// application's own files are. Made once when the application starts (on the
// main thread, where the platform answers such questions) and never changed,
// so file workers read it from any thread.
struct Environment {
  SystemFolders folders;
  std::string identifier;      // the application's, e.g. "com.zorva.workspace"
  std::string content_folder;  // the packaged pages; empty: none
};

// The running application. Main thread only, except handle(), whose result may
// be used anywhere, and environment(), which never changes.
class App {
 public:
  virtual ~App() = default;
  virtual WebviewWindow* get_webview_window(std::string_view label) = 0;
  virtual std::vector<std::string> window_labels() const = 0;
  virtual calls::AppHandle handle() = 0;
  virtual const Context& context() const = 0;

  virtual std::vector<Monitor> monitors() const = 0;
  virtual std::optional<Monitor> primary_monitor() const = 0;
  // Fails where the windowing system keeps the pointer from its clients.
  virtual Result<PhysicalPosition> cursor_position() const = 0;
  // The system's light/dark preference; a change is emitted as kThemeChangedEvent.
  virtual Theme theme() const = 0;
  virtual const Environment& environment() const = 0;
  virtual Dialogs& dialogs() = 0;
  // The sessions of the windows' documents, what ends with each, and event
  // delivery: the part every backend runs (core/shell_core.h).
  virtual core::ShellCore& core() = 0;
  // The one queue every dialog of the application waits in (see dialog_queue.h).
  core::DialogQueue& dialog_queue() { return core().dialog_queue(); }
  // Each window's documents, one page session each (calls/page_session.h). Any thread.
  calls::PageSessions& page_sessions() { return core().sessions(); }
  virtual NativeMenus& menus() = 0;
  virtual NativeTray& tray() = 0;
};

}  // namespace zorva::shell
