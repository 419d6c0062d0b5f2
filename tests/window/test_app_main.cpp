// The app as the product starts it, with a start address the window tests
// choose (ZORVA_TEST_START_URL, the address of their own server, so no fixed
// port is needed), packaged pages from a folder they fill
// (ZORVA_TEST_CONTENT_FOLDER) and two commands of its own that throw: shows that a command
// failing in an unexpected way is answered and the app goes on. The product
// reads no environment; only this test build does.
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "app/config.h"
#include "app/run.h"

int main() {
  using zorva::ipc::Answer, zorva::ipc::Reply, zorva::ipc::Request;
  zorva::run_with(
      [] {
        zorva::ConfigSource source = zorva::compiled_config_source();
        if (const char* url = std::getenv("ZORVA_TEST_START_URL")) source.development_start_url = url;
        if (const char* folder = std::getenv("ZORVA_TEST_CONTENT_FOLDER")) source.content_folder = folder;
        return zorva::build_context(source);
      },
      {
          {"test_throw", Answer::Form::json, [](Request&) -> Reply { throw std::runtime_error("the command broke"); }},
          {"test_exhaust", Answer::Form::json, [](Request&) -> Reply { throw std::bad_alloc(); }},
      });
  return 0;
}
