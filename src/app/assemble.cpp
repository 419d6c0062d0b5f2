#include "app/assemble.h"

#include "file_commands/commands.h"
#include "calls/json_writer.h"
#include "common/state_file.h"
#include "files/file_ops.h"
#include "files/save_file.h"
#include "files/state_writer.h"
#include "files/temporary_records.h"
#include "permissions/remembering_scope.h"
#include "services/core_services.h"
#include "services/dialog_service.h"
#include "services/drag_service.h"
#include "services/fs_service.h"
#include "services/image_service.h"
#include "services/menu_service.h"
#include "services/tray_service.h"
#include "watch/change.h"
#include "watch/watch_directory.h"

namespace zorva {
namespace {

// The app's state folder, made private where missing; none under WebDriver,
// whose sessions start afresh.
std::string state_folder(shell::App& app) {
  if (app.context().automation) return {};
  const shell::Environment& environment = app.environment();
  const std::string folder = environment.folders.state + "/" + environment.identifier;
  if (environment.folders.state.empty() || !make_private_folders(folder)) return {};
  return folder;
}

Result<void> setup(shell::App& app, const std::shared_ptr<permissions::RememberingScope>& chosen) {
  // Before the page can call: what a killed run left half-saved goes, and
  // what the user chose in earlier runs is there at once. A remembered file
  // stays remembered through the app's own saves.
  if (const std::string folder = state_folder(app); !folder.empty()) {
    files::keep_temporary_records_in(folder + "/saves-in-flight");
    chosen->keep_in(folder + "/chosen-paths.json");
  }
  files::listen_for_replacements([chosen](const files::FileIdentity& before, const files::FileIdentity& after) {
    chosen->followed(before, after);
  });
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
  // service will admit; lives for the whole run and is kept for the next.
  const auto chosen = std::make_shared<permissions::RememberingScope>();
  builder.file_scope = chosen;
  services::add_core_services(builder);
  const auto menu_changes = std::make_shared<services::MenuChanges>();
  builder.service([chosen](shell::App& app) { return services::fs_service(app.environment(), chosen, chosen); })
      .service(services::image_service(builder.file_scope))
      .service([menu_changes](shell::App& app) { return services::menu_service(app, menu_changes); })
      .service([menu_changes, scope = builder.file_scope](shell::App& app) {
        return services::tray_service(app, menu_changes, scope);
      })
      .service([chosen](shell::App& app) { return services::dialog_service(app, chosen); })
      .service([chosen](shell::App& app) { return services::drag_service(app, chosen); });
  builder.commands(file_commands::own_commands()).setup_hook([chosen](shell::App& app) { return setup(app, chosen); });
  builder.write_state = files::write_state_file_later;
  builder.save_file = [](const std::string& path, std::string_view bytes) {
    return files::write_file(path, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  };
  // A page that falls behind a burst of changes gets one "Other" change with
  // no paths in place of what it missed, as the kernel reports its own
  // overflow: rescan what you watch.
  builder.events->set_overflow_record(std::string(watch::kFsChangeEvent),
                                      watch::fs_change_payload({watch::ChangeKind::other(), {}}));
  return builder;
}

}  // namespace zorva
