#pragma once
// What the application consists of, assembled before the shell runs it.

#include <functional>
#include <memory>
#include <vector>

#include "common/error.h"
#include "shell/app_handle.h"
#include "shell/call.h"
#include "shell/service.h"

namespace zorva::shell {

class App;

// Offered every call whose name does not address a service. Returns true when
// it handled (and answered) the call; false leaves the answer to the shell.
using CommandDispatcher = std::function<bool(Call& call, const AppHandle& app)>;

// Called once on the main thread, after the configured windows exist.
using SetupHook = std::function<Result<void>(App& app)>;

struct Builder {
  std::vector<std::unique_ptr<Service>> services;
  CommandDispatcher dispatcher;
  SetupHook setup;

  Builder& service(std::unique_ptr<Service> s) {
    services.push_back(std::move(s));
    return *this;
  }
  Builder& invoke_handler(CommandDispatcher d) {
    dispatcher = std::move(d);
    return *this;
  }
  Builder& setup_hook(SetupHook h) {
    setup = std::move(h);
    return *this;
  }
};

// A window with a web view, as the setup hook and services see it. Main thread only.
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
  virtual AppHandle handle() = 0;
};

}  // namespace zorva::shell
