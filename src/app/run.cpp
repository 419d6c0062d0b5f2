#include "app/run.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "app/config.h"
#include "common/descriptor_limit.h"
#include "bridge/commands.h"
#include "ipc/json_writer.h"
#include "permissions/file_scope.h"
#include "services/core_services.h"
#include "services/dialog_service.h"
#include "services/fs_service.h"
#include "services/image_service.h"
#include "services/menu_service.h"
#include "services/tray_service.h"
#include "shell/builder.h"
#include "shell/run_shell.h"
#include "watch/change.h"
#include "watch/watch_directory.h"

namespace zorva {
namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
constexpr int kFatalStatus = 101;
constexpr const char* kContextThreadName = "gen-app-context";

int fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  return kFatalStatus;
}

struct ContextJob {
  ContextFactory make;
  std::optional<shell::Context> context;
};

void* build_context_on_thread(void* data) {
  pthread_setname_np(pthread_self(), kContextThreadName);
  auto& job = *static_cast<ContextJob*>(data);
  try {
    if (auto context = job.make()) {
      job.context = std::move(*context);
    } else {
      std::fprintf(stderr, "thread '%s' failed: %s\n", kContextThreadName, context.error().text.c_str());
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "thread '%s' failed: %s\n", kContextThreadName, error.what());
  }
  return nullptr;
}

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

int run(int argc, char** argv) {
  ConfigSource source = compiled_config_source();
  source.automation = automation_requested(argc, argv);
  return run_with([source] { return build_context(source); });
}

void end_process(int status) {
  std::fflush(nullptr);
  // Directory watches the page made run on detached threads until the end,
  // and hold the application's event hub: static destructors must not run
  // under them, so the process ends here without them.
  std::_Exit(status);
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

int run_with(ContextFactory make_context, BuilderHook extend) {
  raise_descriptor_limit();
  shell::Builder builder = assemble();
  if (extend) extend(builder);

  ContextJob job{std::move(make_context), std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextThreadStack);
  pthread_t thread;
  const int created = pthread_create(&thread, &attributes, build_context_on_thread, &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) return fatal("unable to create thread with 8MiB stack: " + system_error_text(created));
  pthread_join(thread, nullptr);
  if (!job.context) return fatal("the generated application context panicked during creation");

  auto ran = shell::run(std::move(builder), std::move(*job.context));
  if (!ran) return fatal("error while running the ZORVA Workspace shell: " + ran.error().text);
  return *ran;
}

}  // namespace zorva
