#include "app/run.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "app/assemble.h"
#include "app/config.h"
#include "common/descriptor_limit.h"
#include "files/state_writer.h"
#include "files/temporary_records.h"
#include "shell/builder.h"
#include "shell/run_shell.h"

namespace zorva {
namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
constexpr int kFatalStatus = 101;
constexpr const char* kContextThreadName = "gen-app-context";
// A save in place still writing after this is left to the system's end of
// the process; one writing a temporary file stops within a piece.
constexpr std::chrono::seconds kLongestWaitForSaves{10};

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

}  // namespace

int run(int argc, char** argv) {
  ConfigSource source = compiled_config_source();
  source.automation = automation_requested(argc, argv);
  source.launch = launch_requested(argc, argv);
  source.inspector = inspector_requested();
  return run_with([source] { return build_context(source); });
}

void end_process(int status) {
  // Saves the page started finish, or stop and leave the old content; the
  // app's own state files are written.
  files::end_saves(kLongestWaitForSaves);
  files::flush_state_files(kLongestWaitForSaves);
  files::end_saves(kLongestWaitForSaves);  // the state files' folder flushed too
  std::fflush(nullptr);
  // Directory watches the page made run on detached threads until the end,
  // and hold the application's event hub: static destructors must not run
  // under them, so the process ends here without them.
  std::_Exit(status);
}

int run_with(ContextFactory make_context, BuilderHook extend) {
  raise_descriptor_limit();
  bind_texts();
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
