// The app, started exactly as the product starts, with two baseline commands
// beside the program's own, so the window benchmark can measure the transport
// alone in the same run: "bench_echo" answers its `path` argument back as a
// string, and "bench_sink" answers null whatever it was sent. Never part of
// the product.

#include "app/config.h"
#include "app/run.h"

int main() {
  using zorva::ipc::Answer, zorva::ipc::Reply, zorva::ipc::Request;
  zorva::run_with([] { return zorva::build_context(zorva::compiled_config_source()); },
                  {
                      {"bench_echo", Answer::Form::json,
                       [](Request& request) -> Reply { return zorva::ipc::json_string(request.args.text("path")); }},
                      {"bench_sink", Answer::Form::json, [](Request&) -> Reply { return std::string("null"); }},
                  });
  return 0;
}
