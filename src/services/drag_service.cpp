#include "services/drag_service.h"

#include "calls/json_writer.h"
#include "common/try.h"
#include "files/rooted_ops.h"
#include "services/fs_path.h"
#include "services/json_options.h"
#include "services/stateful_command.h"

namespace zorva::services {
namespace {

using calls::Reply, calls::Request;

struct Drags {
  shell::App& app;
  std::shared_ptr<const shell::FileScope> scope;
};

// One path as the file-system service reads it (a path or a file URL, no
// ".."), absolute, admitted by the scope and there: what goes is the path
// the scope admitted, links resolved, so the drop site gets what was checked.
Result<std::string> draggable(const Drags& drags, Request& request, const std::string& text) {
  auto path = path_from_argument(text);
  if (!path) return std::unexpected(request.args.invalid("paths", path.error().text));
  if (!path->starts_with('/')) return std::unexpected(request.args.invalid("paths", "not an absolute path: " + *path));
  ZORVA_TRY(const RootedPath rooted, drags.scope->check(*path));
  const auto status = files::status(rooted);
  if (!status) return fail("failed to get metadata of path: " + *path + " with error: " + status.error().text);
  return rooted.whole();
}

// Every path is checked before the press is asked for: a refused list never
// spends the user's press.
Reply start_drag(Drags& drags, Request& request) {
  ZORVA_TRY(const std::vector<std::string> texts, request.args.texts("paths", calls::kWantedPathString));
  ZORVA_TRY(const JsonOptions options, JsonOptions::read(request));
  const auto allow_move = options.flag("allowMove", false);
  if (!allow_move) return std::unexpected(request.args.invalid("options", allow_move.error().text));
  if (texts.empty()) return std::unexpected(request.args.invalid("paths", "no path to drag"));
  if (texts.size() > kMostDraggedPaths)
    return std::unexpected(
        request.args.invalid("paths", "at most " + std::to_string(kMostDraggedPaths) + " paths go in one drag"));
  shell::FileDrag drag{.allow_move = *allow_move};
  for (const std::string& text : texts) {
    ZORVA_TRY(std::string path, draggable(drags, request, text));
    drag.paths.push_back(std::move(path));
  }
  shell::WebviewWindow* window = drags.app.get_webview_window(request.context.page.window);
  if (!window) return fail("window not found: " + std::string(request.context.page.window));
  auto deferred = std::make_shared<calls::Deferred>(request.answer_later());
  auto started = window->start_file_drag(std::move(drag), [deferred](shell::DragOutcome outcome) {
    deferred->finish(json::quoted(shell::drag_outcome_name(outcome)));
  });
  if (!started) deferred->finish(std::unexpected(started.error()));
  return Reply::later();
}

}  // namespace

calls::Service drag_service(shell::App& app, std::shared_ptr<const shell::FileScope> scope) {
  auto drags = std::make_shared<Drags>(app, std::move(scope));
  return {"drag", {stateful(drags, "start_drag", start_drag)}};
}

}  // namespace zorva::services
