#include "app/assemble.h"

#include "bridge/commands.h"
#include "ipc/json_writer.h"
#include "permissions/file_scope.h"
#include "services/core_services.h"
#include "services/dialog_service.h"
#include "services/fs_service.h"
#include "services/image_service.h"
#include "services/menu_service.h"
#include "services/tray_service.h"
#include "watch/change.h"
#include "watch/watch_directory.h"

namespace zorva {
namespace {

Result<void> setup(shell::App& app) {
  shell::WebviewWindow* main = app.get_webview_window("main");
  if (!main) return fail("no window labelled `main` exists");
  // Every document of the window, before the page's own scripts: a reload or
  // a way back keeps them. The evaluation covers a first document that began
  // before the document-start script reached the engine.
  main->run_at_document_start(desktop_marker_script(kShellIdentifier));
  (void)main->eval(desktop_marker_script(kShellIdentifier));  // a failure only costs the page its markers
  return {};
}

}  // namespace

std::string desktop_marker_script(std::string_view platform) {
  // The identifier goes in as JSON data: no text of it can end the string.
  return "window.__ZORVA_DESKTOP__ = true; window.__ZORVA_NATIVE__ = true; window.__ZORVA_PLATFORM__ = " +
         json::quoted(platform) + ";";
}

shell::Builder assemble() {
  shell::Builder builder;
  // The paths the user hands over (dialogs, drops), which the file-system
  // service will admit; lives for the whole run.
  builder.chosen_paths = std::make_shared<permissions::FileScope>();
  for (ipc::Service& service : services::core_services(builder)) builder.service(std::move(service));
  builder.service(services::fs_service(builder.app, builder.chosen_paths));
  builder.service(services::image_service(builder.chosen_paths));
  const auto menu_changes = std::make_shared<services::MenuChanges>();
  builder.service(services::menu_service(builder.app, menu_changes));
  builder.service(services::tray_service(builder.app, menu_changes, builder.chosen_paths));
  builder.service(services::dialog_service(builder.app, builder.chosen_paths));
  builder.commands(bridge::own_commands()).setup_hook(setup);
  // A page that falls behind a burst of changes gets one "Other" change with
  // no paths in place of what it missed, as the kernel reports its own
  // overflow: rescan what you watch.
  builder.events->set_overflow_record(std::string(watch::kFsChangeEvent),
                                      watch::fs_change_payload({watch::ChangeKind::other(), {}}));
  return builder;
}

}  // namespace zorva
