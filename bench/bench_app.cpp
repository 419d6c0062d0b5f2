// The app with two baseline commands answered before the dispatcher, so the
// window benchmark can measure the transport alone in the same run.

#include <cstdio>

#include "app/config.h"
#include "app/run.h"
#include "bridge/dispatcher.h"
#include "shell/run.h"

int main() {
  using namespace zorva;
  auto context = build_context(compiled_config_source());
  if (!context) return 101;
  shell::Builder builder;
  builder
      .invoke_handler([](shell::Call& call, const shell::AppHandle& app) {
        if (call.name == "bench_echo") {
          call.responder.send({true, call.payload.data,
                               call.payload.kind == shell::Payload::Kind::raw_bytes ? shell::Answer::Form::raw_bytes
                                                                                    : shell::Answer::Form::json});
          return true;
        }
        if (call.name == "bench_sink") {
          call.responder.succeed("null");
          return true;
        }
        return bridge::dispatch(call, app);
      })
      .setup_hook([](shell::App& app) -> Result<void> {
        (void)app.get_webview_window("main")->eval(desktop_marker_script());
        return {};
      });
  if (auto ran = shell::run(std::move(builder), std::move(*context)); !ran) {
    std::fprintf(stderr, "%s\n", ran.error().text.c_str());
    return 101;
  }
}
