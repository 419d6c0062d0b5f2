/*
 * Builds the "window" service: a table of named commands, each answering in JSON, assembled from
 * small lambdas by four local helpers. Two helpers fix what a query receives, either the resolved
 * window or the raw request; the other two build on the first and read one boolean member. State
 * is read from the App and its windows at the time of each call, and nothing is cached here. An
 * error from a lookup, an argument or a query becomes the reply.
 */
#include "services/window_service.h"

#include <functional>

#include "common/try.h"
#include "calls/json_writer.h"
#include "services/target_window.h"
#include "services/state_json.h"

namespace zorva::services {
namespace {

using calls::Reply, calls::Request, shell::App, shell::WebviewWindow;
using WindowQuery = std::function<Result<std::string>(App&, WebviewWindow&)>;
using AppQuery = std::function<Result<std::string>(App&, Request&)>;

// The window's own theme where its configuration fixes one, else the system's.
std::string window_theme(App& app, WebviewWindow& window) {
  const auto& fixed = window.config().theme;
  // The match is exact and case-sensitive: "Dark" answers "dark", while "dark" or any other value
  // falls through to the system's theme.
  if (fixed == "Dark" || fixed == "Light") return json::quoted(fixed == "Dark" ? "dark" : "light");
  return json::quoted(shell::theme_name(app.theme()));
}

// Turns a query that can fail, such as a window position, into JSON text. The error is wrapped
// again because the two Result types differ, and it reaches the page unchanged.
template <typename T>
Result<std::string> as_json(const Result<T>& value) {
  if (!value) return std::unexpected(value.error());
  return to_json(*value);
}

}  // namespace

calls::Service window_service(App& app) {
  // The helpers are locals that are gone once this function returns, so each command owns its
  // query by move and refers only to `app`, which must outlive the commands.
  const auto on_window = [&app](std::string_view name, WindowQuery query) -> calls::Command {
    return {name, calls::Answer::Form::json, [&app, query = std::move(query)](Request& request) -> Reply {
              ZORVA_TRY(WebviewWindow * window, target_window(app, request));
              return query(app, *window);
            }};
  };
  // For commands about the application or the screen: no window is resolved, and the query gets
  // the request to read its own arguments.
  const auto on_app = [&app](std::string_view name, AppQuery query) -> calls::Command {
    return {name, calls::Answer::Form::json,
            [&app, query = std::move(query)](Request& request) -> Reply { return query(app, request); }};
  };
  // Answers from the configuration entry the window was made from, not from its present state. The
  // inner lambda copies the member pointer, since a reference to this parameter would dangle by
  // the time a call arrives.
  const auto setting = [&](std::string_view name, bool shell::WindowConfig::*member) {
    return on_window(name, [member](App&, WebviewWindow& w) { return json::boolean(w.config().*member); });
  };
  // Unlike `setting`, this asks the window for its flags at every call, so the answer follows
  // focus, maximizing and the like.
  const auto flag = [&](std::string_view name, bool shell::WindowFlags::*member) {
    return on_window(name, [member](App&, WebviewWindow& w) { return json::boolean(w.flags().*member); });
  };

  return {"window",
          {
              on_app("available_monitors", [](App& app, Request&) { return to_json(app.monitors()); }),
              on_app("primary_monitor", [](App& app, Request&) { return to_json(app.primary_monitor()); }),
              on_app("cursor_position", [](App& app, Request&) { return as_json(app.cursor_position()); }),
              on_app("get_all_windows",
                     [](App& app, Request&) {
                       std::string out = "[";
                       // The comma depends on the length before the append: labels "a" and "b"
                       // give ["a","b"], with no comma before the first.
                       for (const std::string& label : app.window_labels())
                         out += (out.size() > 1 ? "," : "") + json::quoted(label);
                       return out + "]";
                     }),
              on_app("monitor_from_point",
                     [](App& app, Request& request) -> Result<std::string> {
                       // Both coordinates must be read successfully before any monitor is looked
                       // up; a failure on x returns before y is tried.
                       ZORVA_TRY(const double x, request.args.number("x"));
                       ZORVA_TRY(const double y, request.args.number("y"));
                       return to_json(monitor_at(app.monitors(), x, y));
                     }),
              on_window("current_monitor", [](App&, WebviewWindow& w) { return to_json(w.current_monitor()); }),
              on_window("inner_position", [](App&, WebviewWindow& w) { return as_json(w.inner_position()); }),
              on_window("outer_position", [](App&, WebviewWindow& w) { return as_json(w.outer_position()); }),
              on_window("inner_size", [](App&, WebviewWindow& w) { return to_json(w.inner_size()); }),
              on_window("outer_size", [](App&, WebviewWindow& w) { return to_json(w.outer_size()); }),
              on_window("scale_factor", [](App&, WebviewWindow& w) { return json::number(w.scale_factor()); }),
              on_window("theme", window_theme),
              on_window("title", [](App&, WebviewWindow& w) { return json::quoted(w.title()); }),
              // The app's pages only (the grant's word): another site's title is the document's own.
              {"set_title", calls::Answer::Form::json,
               [&app](Request& request) -> Reply {
                 // Written out instead of using `on_window`, whose queries never see the request
                 // and so could not read the title. The window is resolved first, so its error
                 // wins when both are wrong.
                 ZORVA_TRY(WebviewWindow * window, target_window(app, request));
                 ZORVA_TRY(std::string title, request.args.text("title", calls::kWantedString));
                 window->set_title(std::move(title));
                 return std::string("null");
               }},
              on_window("internal_toggle_maximize",
                        [](App&, WebviewWindow& w) {
                          // The call reports no outcome, so the page gets null whatever the window
                          // does; `is_maximized` reads the state.
                          w.toggle_maximize();
                          return std::string("null");
                        }),
              setting("is_always_on_top", &shell::WindowConfig::always_on_top),
              setting("is_closable", &shell::WindowConfig::closable),
              setting("is_decorated", &shell::WindowConfig::decorations),
              setting("is_maximizable", &shell::WindowConfig::maximizable),
              setting("is_minimizable", &shell::WindowConfig::minimizable),
              setting("is_resizable", &shell::WindowConfig::resizable),
              // Nothing in this program disables a window.
              on_window("is_enabled", [](App&, WebviewWindow&) { return json::boolean(true); }),
              flag("is_focused", &shell::WindowFlags::focused),
              flag("is_fullscreen", &shell::WindowFlags::fullscreen),
              flag("is_maximized", &shell::WindowFlags::maximized),
              flag("is_minimized", &shell::WindowFlags::minimized),
              flag("is_visible", &shell::WindowFlags::visible),
          }};
}

}  // namespace zorva::services
