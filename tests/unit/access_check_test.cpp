#include "permissions/access_check.h"

#include <gtest/gtest.h>

#include "app/config.h"

namespace zorva::permissions {
namespace {

TEST(Grant, AccessDecisions) {
  const shell::Context context = build_context(compiled_config_source()).value();
  const shell::AccessPolicy& policy = *context.access;
  struct Case {
    std::string key, window;
    bool local, allowed;
  };
  const Case cases[] = {
      {"plugin:fs|write_file", "main", true, true},
      {"plugin:fs|write_text_file", "main", true, false},
      {"plugin:window|title", "main", true, true},
      {"plugin:window|set_title", "main", true, false},
      {"plugin:dialog|message", "main", false, false},  // another origin
      {"plugin:event|listen", "other", true, false},    // another window
      {"plugin:event|listen", "main", true, true},
      {"plugin:Event|listen", "main", true, false},  // keys compare exactly
  };
  for (const Case& c : cases) {
    const auto result = policy.check(c.key, {c.window, c.window, "", c.local});
    EXPECT_EQ(bool(result), c.allowed) << c.key;
    if (!result) {
      EXPECT_EQ(result.error().text, "Command " + c.key + " not allowed by ACL");
    }
  }
}

TEST(Grant, LocalPagesAreTheStartAddresssOrigin) {
  const shell::Context context = build_context(compiled_config_source()).value();
  EXPECT_TRUE(context.access->is_local(context.start_url.origin()));
  for (const char* other : {"null", "", "http://localhost:3000", "https://elsewhere.example"})
    EXPECT_FALSE(context.access->is_local(other)) << other;
}

TEST(Grant, LabelPatterns) {
  EXPECT_TRUE(label_matches("main", "main"));
  EXPECT_FALSE(label_matches("main", "main2"));
  EXPECT_TRUE(label_matches("*", "anything"));
  EXPECT_TRUE(label_matches("ma?n", "main"));
  EXPECT_TRUE(label_matches("a*c*e", "abcde"));
  EXPECT_FALSE(label_matches("a*c", "abcd"));
}

}  // namespace
}  // namespace zorva::permissions
