// The pass a fetch call carries out of the page's process: only a request
// that carries this process's pass right after the endpoint goes on, and it
// goes on without it.

#include "shell/gtk/web_process/call_pass.h"

#include <gtest/gtest.h>

namespace zorva::shell::gtk {
namespace {

TEST(CallPass, OnlyTheProcesssPassRightAfterTheEndpointGoesOnAndWithoutIt) {
  const std::string pass = "0123456789abcdef0123456789abcdef";
  struct Case {
    std::string uri;
    std::optional<std::string> sent;  // none: cancelled
  };
  const Case cases[] = {
      {"zorva://localhost/" + pass + "/read_dir", "zorva://localhost/read_dir"},
      {"zorva://localhost/" + pass + "/write_file?bytes=%5B%5D", "zorva://localhost/write_file?bytes=%5B%5D"},
      {"zorva://localhost/" + pass + "/", "zorva://localhost/"},
      {"zorva://localhost/read_dir", std::nullopt},                         // a foreign frame's own fetch
      {"zorva://localhost/" + pass, std::nullopt},                          // no name after it
      {"zorva://localhost/" + pass + "0/read_dir", std::nullopt},           // a longer pass
      {"zorva://localhost/" + pass.substr(1) + "/read_dir", std::nullopt},  // a shorter one
      {"zorva://localhost/fedcba9876543210fedcba9876543210/read_dir", std::nullopt},
      {"zorva://other/" + pass + "/read_dir", std::nullopt},
      {"zorva:" + pass + "/read_dir", std::nullopt},
  };
  for (const Case& each : cases) EXPECT_EQ(without_call_pass(each.uri, pass), each.sent) << each.uri;
  EXPECT_EQ(without_call_pass("zorva://localhost//read_dir", ""), std::nullopt) << "no pass made: nothing goes";
}

}  // namespace
}  // namespace zorva::shell::gtk
