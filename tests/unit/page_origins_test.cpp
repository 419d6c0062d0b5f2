#include "shell/page_origins.h"

#include <gtest/gtest.h>

namespace zorva::shell {
namespace {

TEST(PageOrigins, LocalByTheFourRulesInOrder) {
  const PageOrigins origins{"zorva-app", "http://127.0.0.1:3000", {"zorva-plugin"}};
  const std::pair<const char*, bool> cases[] = {
      {"zorva-app://localhost", true},        // the content address
      {"zorva-app://localhost:8080", false},  // ... has no port
      {"zorva-app://example.com", false},     // ... and only the host localhost
      {"http://127.0.0.1:3000", true},        // the start address's scheme, host and port
      {"http://127.0.0.1:3001", false},
      {"https://127.0.0.1:3000", false},
      {"http://localhost:3000", false},   // same machine, other host name
      {"zorva-plugin://anything", true},  // a registered custom protocol
      {"zorva-pluginx://anything", false},
      {"https://workspace.zorva.app", false},  // everything else is remote
      {"null", false},                         // an opaque origin (sandboxed frame, data: URL)
      {"", false},
      {"://localhost", false},
  };
  for (const auto& [origin, local] : cases) EXPECT_EQ(is_local_origin(origins, origin), local) << origin;
}

}  // namespace
}  // namespace zorva::shell
