/*
 * Two asynchronous engine calls run in a chain: a fetch of the service-worker registrations, then
 * a removal of those whose name equals the host. One heap-allocated Dropping travels through both
 * as callback state, and the callback that ends the chain frees it. A failure at either step still
 * leads to the continuation, while cancellation suppresses it.
 */
#include "shell/gtk/service_workers.h"

#include <cstdio>
#include <memory>

#include "shell/linux/glib_ptr.h"

namespace zorva::shell::gtk {

using namespace linux;  // the GLib layer this backend builds on
namespace {

constexpr auto kWorkers = WEBKIT_WEBSITE_DATA_SERVICE_WORKER_REGISTRATIONS;

struct Dropping {
  WebKitWebsiteDataManager* data;
  std::string host;
  // A reference of its own, so done() can still ask it after the caller has let go.
  GObjectPtr<GCancellable> cancel;
  std::function<void()> then;
  void done() {
    if (!g_cancellable_is_cancelled(cancel.get())) guarded([this] { then(); });
  }
};

void removed(GObject* source, GAsyncResult* result, gpointer state) {
  const std::unique_ptr<Dropping> dropping(static_cast<Dropping*>(state));
  GError* error = nullptr;
  if (!webkit_website_data_manager_remove_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error)) {
    std::fprintf(stderr, "the service workers of %s stay: %s\n", dropping->host.c_str(), error->message);
    g_error_free(error);
  }
  dropping->done();
}

void fetched(GObject* source, GAsyncResult* result, gpointer state) {
  std::unique_ptr<Dropping> dropping(static_cast<Dropping*>(state));
  GError* error = nullptr;
  GList* all = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error);
  if (error) {
    if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
      std::fprintf(stderr, "the service workers of %s stay: %s\n", dropping->host.c_str(), error->message);
    g_error_free(error);
  }
  // After a failed fetch the list is null, so the loop finds nothing and the else branch finishes.
  GList* host = nullptr;
  for (GList* item = all; item; item = item->next) {
    auto* data = static_cast<WebKitWebsiteData*>(item->data);
    if (dropping->host == webkit_website_data_get_name(data)) host = g_list_prepend(host, data);
  }
  if (host) {
    std::fprintf(stderr, "letting go of the service workers of %s\n", dropping->host.c_str());
    // Read out first: arguments may be evaluated in any order, and release() leaves dropping null.
    WebKitWebsiteDataManager* data = dropping->data;
    GCancellable* cancel = dropping->cancel.get();
    webkit_website_data_manager_remove(data, kWorkers, host, cancel, removed, dropping.release());
  } else {
    dropping->done();
  }
  // This list borrows its entries from all, so only its nodes are freed here.
  g_list_free(host);
  g_list_free_full(all, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
}

}  // namespace

void drop_service_workers(WebKitNetworkSession* session, const std::string& host, GCancellable* cancel,
                          std::function<void()> then) {
  WebKitWebsiteDataManager* data = session ? webkit_network_session_get_website_data_manager(session) : nullptr;
  // With nothing to look up, the continuation runs before this function returns.
  if (!data || host.empty()) return then();
  auto* dropping =
      new Dropping{data, host, GObjectPtr<GCancellable>(G_CANCELLABLE(g_object_ref(cancel))), std::move(then)};
  webkit_website_data_manager_fetch(data, kWorkers, cancel, fetched, dropping);
}

}  // namespace zorva::shell::gtk
