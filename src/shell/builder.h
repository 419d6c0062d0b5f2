#pragma once
// What the application consists of, assembled before the shell runs it: the
// program's own commands, the services, the event hub they share, and the
// setup hook.

#include <functional>
#include <memory>
#include <vector>

#include "common/error.h"
#include "ipc/command.h"
#include "shell/app.h"
#include "shell/chosen_paths.h"
#include "shell/event_hub.h"

namespace zorva::shell {

// Called once on the main thread, after the configured windows exist.
using SetupHook = std::function<Result<void>(App& app)>;

struct Builder {
  // Named events to the page; the backend wakes its main loop for them.
  std::shared_ptr<EventHub> events = std::make_shared<EventHub>();
  // What each page holds; released when its document goes away.
  std::shared_ptr<ipc::ResourceTable> resources = std::make_shared<ipc::ResourceTable>();
  // The file-system scope that dialogs and drops add the user's paths to
  // (set by the application, which owns the scope).
  std::shared_ptr<ChosenPaths> chosen_paths;
  // The running application, for services that ask it about windows and the system.
  std::shared_ptr<AppLink> app = std::make_shared<AppLink>();
  std::vector<ipc::Command> own_commands;  // addressed by bare names
  std::vector<ipc::Service> services;      // addressed as "plugin:<service>|<command>"
  SetupHook setup;

  Builder& service(ipc::Service s) {
    services.push_back(std::move(s));
    return *this;
  }
  Builder& commands(std::vector<ipc::Command> set) {
    own_commands.insert(own_commands.end(), std::make_move_iterator(set.begin()), std::make_move_iterator(set.end()));
    return *this;
  }
  Builder& setup_hook(SetupHook h) {
    setup = std::move(h);
    return *this;
  }
};

}  // namespace zorva::shell
