#pragma once
// What the application consists of, assembled before the shell runs it: the
// program's own commands, the services, the event hub they share, and the
// setup hook.

#include <functional>
#include <memory>
#include <vector>

#include "common/error.h"
#include "calls/command.h"
#include "shell/app.h"
#include "shell/file_scope.h"
#include "shell/core/event_hub.h"
#include "shell/launch_requests.h"

namespace zorva::shell {

// Called once on the main thread, after the configured windows exist.
using SetupHook = std::function<Result<void>(App& app)>;
// Writes one of the app's own state files off the main thread: its path, its
// text, and what it keeps (for the line on standard error when it cannot).
using StateWriter = std::function<void(std::string path, std::string text, std::string what)>;
// Saves the whole file at a path the user chose (links followed), as the
// app's one save path does: the old content or the new, what it was kept.
using FileSaver = std::function<Result<void>(const std::string& path, std::string_view bytes)>;

// Makes a service for the running application: called once, on the main
// thread, when the application exists and before any call can arrive. The
// service may keep `app`, which outlives every call.
using ServiceMaker = std::function<calls::Service(App& app)>;

struct Builder {
  // Named events to the page; the backend wakes its main loop for them.
  std::shared_ptr<core::EventHub> events = std::make_shared<core::EventHub>();
  // Each window's documents, one page session each.
  std::shared_ptr<calls::PageSessions> sessions = std::make_shared<calls::PageSessions>();
  // What each page holds; released when its document goes away.
  std::shared_ptr<calls::ResourceTable> resources = std::make_shared<calls::ResourceTable>(sessions);
  // The file-system scope that dialogs and drops add the user's paths to
  // (set by the application, which owns the scope).
  std::shared_ptr<FileScope> file_scope;
  // What launches asked to open, until the page takes it.
  std::shared_ptr<LaunchRequests> launches = std::make_shared<LaunchRequests>();
  std::vector<calls::Command> own_commands;  // addressed by bare names
  std::vector<ServiceMaker> services;        // addressed as "plugin:<service>|<command>"
  SetupHook setup;
  StateWriter write_state;
  FileSaver save_file;

  Builder& service(ServiceMaker make) {
    services.push_back(std::move(make));
    return *this;
  }
  // A service that needs nothing of the running application.
  Builder& service(calls::Service s) {
    return service([s = std::move(s)](App&) { return s; });
  }
  // The services, made for `app` in the order they were added.
  std::vector<calls::Service> make_services(App& app) const {
    std::vector<calls::Service> made;
    made.reserve(services.size());
    for (const ServiceMaker& make : services) made.push_back(make(app));
    return made;
  }
  Builder& commands(std::vector<calls::Command> set) {
    own_commands.insert(own_commands.end(), std::make_move_iterator(set.begin()), std::make_move_iterator(set.end()));
    return *this;
  }
  Builder& setup_hook(SetupHook h) {
    setup = std::move(h);
    return *this;
  }
};

}  // namespace zorva::shell
