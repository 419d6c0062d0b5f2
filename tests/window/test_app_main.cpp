// The app with two commands of its own that throw, beside the program's: shows
// that a command failing in an unexpected way is answered and the app goes on.
#include <new>
#include <stdexcept>

#include "app/config.h"
#include "app/run.h"

int main() {
  using zorva::ipc::Answer, zorva::ipc::Reply, zorva::ipc::Request;
  zorva::run_with(
      [] { return zorva::build_context(zorva::compiled_config_source()); },
      {
          {"test_throw", Answer::Form::json, [](Request&) -> Reply { throw std::runtime_error("the command broke"); }},
          {"test_exhaust", Answer::Form::json, [](Request&) -> Reply { throw std::bad_alloc(); }},
      });
  return 0;
}
