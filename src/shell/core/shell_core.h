#pragma once
// The part of the shell that every backend runs: the page sessions of the
// windows and what ends with each, and event delivery to the pages. A
// backend reports the engine's events here (a document committed, a page's
// process ended, a window closed) and carries out what the core asks of it
// through Engine. Main thread, except where said.

#include <memory>
#include <string_view>
#include <vector>

#include "calls/page_session.h"
#include "calls/resource_table.h"
#include "shell/core/engine.h"
#include "shell/core/session_store.h"
#include "shell/core/dialog_queue.h"
#include "shell/core/event_hub.h"

namespace zorva::shell::core {

class ShellCore {
 public:
  // The stores the services share with the core, made before the services.
  struct Stores {
    std::shared_ptr<calls::PageSessions> sessions;
    std::shared_ptr<EventHub> events;
    std::shared_ptr<calls::ResourceTable> resources;
  };

  // `engine` outlives the core.
  ShellCore(Engine& engine, Stores stores);
  ~ShellCore();
  ShellCore(const ShellCore&) = delete;
  ShellCore& operator=(const ShellCore&) = delete;

  // The window has committed a new document: the one before ends, and the
  // new one learns which session it is.
  calls::PageRef document_committed(std::string_view window);
  // The window's document has ended without a next one: its process ended,
  // or the window closed.
  void document_ended(std::string_view window);

  // A store of a service or transport that keeps something per session: it
  // is ended with each session, after the core's own stores, while it lives.
  void keep_with_sessions(std::weak_ptr<SessionStore> store);
  // The same, for a store that outlives the core (the backend's transports).
  void keep_with_sessions(SessionStore& store);

  calls::PageSessions& sessions() { return *stores_.sessions; }
  EventHub& events() { return *stores_.events; }
  calls::ResourceTable& resources() { return *stores_.resources; }
  DialogQueue& dialog_queue() { return dialogs_; }

 private:
  void end(const calls::PageRef& page);
  void deliver_events();

  Engine& engine_;
  Stores stores_;
  DialogQueue dialogs_;
  std::vector<SessionStore*> lasting_;
  std::vector<std::weak_ptr<SessionStore>> kept_;
  // What the event hub's wake-up holds: it may come from any thread after
  // the core has gone (in tests, which end the core before the hub).
  std::shared_ptr<ShellCore*> self_ = std::make_shared<ShellCore*>(this);
};

}  // namespace zorva::shell::core
