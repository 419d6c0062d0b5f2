// The app with a context builder that fails, as a build with an address or
// version that does not parse would. Used by the start-up failure test only.
#include "app/run.h"

int main() {
  zorva::end_process(zorva::run_with([]() -> zorva::Result<zorva::shell::Context> {
    return zorva::fail("invalid URL `not a url`: relative URL without a base");
  }));
}
