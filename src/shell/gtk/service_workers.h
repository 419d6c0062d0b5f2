#pragma once
// A page's service workers can hold it hostage: one that no longer answers
// for the page's scripts outlives every reload, even one past the caches
// (the engine keeps asking the worker). Letting go of the workers of the
// page's host brings the page back from its server; the page registers them
// anew when it runs. Its stored caches and data stay.

#include <webkit/webkit.h>

#include <functional>
#include <string>

namespace zorva::shell::gtk {

// Removes the service-worker registrations of `host` from `session`, then
// calls `then` on the main thread (also when there were none, or the engine
// failed to remove them), unless `cancel` was cancelled first.
void drop_service_workers(WebKitNetworkSession* session, const std::string& host, GCancellable* cancel,
                          std::function<void()> then);

}  // namespace zorva::shell::gtk
