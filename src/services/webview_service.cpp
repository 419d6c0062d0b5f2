/*
 * Builds the "webview" service as a table of commands that hold the App by reference and do their
 * work only when called. The listing command is written from the window labels alone. The others
 * first resolve their window from the request, then pass it to a small query that yields JSON text
 * or an error.
 */
#include "services/webview_service.h"

#include <functional>

#include "common/try.h"
#include "calls/json_writer.h"
#include "services/target_window.h"
#include "services/state_json.h"

namespace zorva::services {

using calls::Reply, calls::Request, shell::WebviewWindow;

calls::Service webview_service(shell::App& app) {
  // Each window holds exactly one web view, with the window's label.
  const auto on_webview = [&app](std::string_view name, std::function<Result<std::string>(WebviewWindow&)> query) {
    return calls::Command{name, calls::Answer::Form::json, [&app, query](Request& request) -> Reply {
                            // A window that cannot be resolved ends the call here with that error,
                            // so a query can take its window by reference.
                            ZORVA_TRY(WebviewWindow * webview, target_window(app, request));
                            return query(*webview);
                          }};
  };
  return {"webview",
          {
              {"get_all_webviews", calls::Answer::Form::json,
               [&app](Request&) -> Reply {
                 std::string out = "[";
                 for (const std::string& label : app.window_labels()) {
                   // A length above 1 means an entry already follows the bracket; no windows gives
                   // "[]".
                   if (out.size() > 1) out += ',';
                   out += "{\"label\":" + json::quoted(label) + ",\"windowLabel\":" + json::quoted(label) + "}";
                 }
                 return out + "]";
               }},
              on_webview("webview_position", [](WebviewWindow& w) { return to_json(w.webview_position()); }),
              on_webview("webview_size", [](WebviewWindow& w) { return to_json(w.webview_size()); }),
              on_webview("internal_toggle_devtools",
                         [](WebviewWindow& w) { return calls::json_null(w.toggle_devtools()); }),
          }};
}

}  // namespace zorva::services
