#include "shell/core/shell_core.h"

#include <utility>

namespace zorva::shell::core {

ShellCore::ShellCore(Engine& engine, Stores stores)
    : engine_(engine), stores_(std::move(stores)), dialogs_(*stores_.sessions) {
  stores_.events->set_wake([this, self = std::weak_ptr<ShellCore*>(self_)] {
    if (self.expired()) return;
    engine_.post_to_main([self] {
      if (const auto core = self.lock()) (*core)->deliver_events();
    });
  });
}

ShellCore::~ShellCore() { stores_.events->set_wake(nullptr); }

calls::PageRef ShellCore::document_committed(std::string_view window) {
  document_ended(window);
  const calls::PageRef page = stores_.sessions->begin(window);
  engine_.run_script(window, adopt_document_script(page), nullptr);
  return page;
}

void ShellCore::document_ended(std::string_view window) {
  if (const auto ended = stores_.sessions->end(window)) end(*ended);
}

void ShellCore::keep_with_sessions(std::weak_ptr<SessionStore> store) { kept_.push_back(std::move(store)); }

void ShellCore::keep_with_sessions(SessionStore& store) { lasting_.push_back(&store); }

// Everything a document held goes here, once: its listeners and queued
// events, its handles, its dialogs (answered as cancelled), and what the
// services and transports keep for it (menus, parked and late answers).
void ShellCore::end(const calls::PageRef& page) {
  stores_.events->end_session(page);
  stores_.resources->end_session(page);
  dialogs_.end_session(page);
  for (SessionStore* store : lasting_) store->end_session(page);
  std::erase_if(kept_, [](const auto& store) { return store.expired(); });
  for (const auto& weak : std::vector(kept_))
    if (const auto store = weak.lock()) store->end_session(page);
}

void ShellCore::deliver_events() {
  for (auto& [page, script] : stores_.events->drain()) {
    // The page's next batch waits until it has run this one.
    engine_.run_script(page.window, std::move(script), [events = stores_.events, page] { events->delivered(page); });
  }
}

}  // namespace zorva::shell::core
