#pragma once
// The running application as the setup hook and services see it: the
// platform interfaces that each backend implements.

#include <string>
#include <string_view>

#include "common/error.h"
#include "ipc/app_handle.h"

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
};

// The running application. Main thread only, except handle(), whose result may
// be used anywhere.
class App {
 public:
  virtual ~App() = default;
  virtual WebviewWindow* get_webview_window(std::string_view label) = 0;
  virtual ipc::AppHandle handle() = 0;
};

}  // namespace zorva::shell
