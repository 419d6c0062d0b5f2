// The app service through the in-memory backend: the identity it reports and
// the app events a page may listen for, and what launches asked to open.

#include "services/app_service.h"

#include <gtest/gtest.h>

#include "support/service_harness.h"

namespace zorva::services {
namespace {

using test::Answered;
using test::failed;

TEST(AppService, ReportsTheIdentityAndTakesListenersForItsEvents) {
  test::ServiceHarness harness;
  const auto launches = std::make_shared<shell::LaunchRequests>();
  const calls::Service app = app_service(*harness.app, *harness.events, launches);
  const std::pair<const char*, Answered> identity[] = {
      {"name", {true, R"("ZORVA Workspace")"}},
      {"version", {true, R"("0.1.0")"}},
      {"identifier", {true, R"("com.zorva.workspace")"}},
      {"bundle_type", {true, "null"}},
  };
  for (const auto& [command, answer] : identity) EXPECT_EQ(harness.call(app, command), answer) << command;
  EXPECT_EQ(harness.call(app, "register_listener", R"({"event":"theme-changed","handler":7})"), (Answered{true, "7"}));
  EXPECT_EQ(harness.call(app, "remove_listener", R"({"event":"theme-changed","id":7})"), (Answered{true, "null"}));
  EXPECT_EQ(harness.call(app, "register_listener", R"({"event":"moon-changed","handler":1})"),
            failed("unknown app event `moon-changed`; the app emits: theme-changed, launch-requested"));
  EXPECT_FALSE(harness.call(app, "register_listener", R"({"event":"theme-changed"})").ok) << "no handler";

  // What launches asked for reaches the page once, whoever asks first.
  EXPECT_EQ(harness.call(app, "launch_requests"), (Answered{true, "[]"}));
  launches->add({{shell::LaunchRequest::Kind::url, "zorva-workspace:open"}});
  EXPECT_EQ(harness.call(app, "launch_requests"), (Answered{true, R"([{"kind":"url","url":"zorva-workspace:open"}])"}));
  EXPECT_EQ(harness.call(app, "launch_requests"), (Answered{true, "[]"}));
}

}  // namespace
}  // namespace zorva::services
