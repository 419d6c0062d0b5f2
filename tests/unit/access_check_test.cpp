/*
 * Pins down what the compiled-in configuration lets a page do, from two sides: the answers of the
 * policy built from it, and the resolved grant table of keys, windows and scopes. The policy tests
 * build a fresh context and put a key of the form plugin:service|command to it, together with the
 * caller's labels and whether its page is local. One test walks the table and puts its keys to the
 * policy, which ties the two sides together. No state passes between tests, so they run in any
 * order, but a change to the granted permissions has to be matched in the expected lists and
 * counts.
 */
#include "permissions/access_check.h"

#include <gtest/gtest.h>

#include <map>

#include "app/config.h"

namespace zorva::permissions {
namespace {

TEST(Grant, AccessDecisions) {
  const shell::Context context = build_context(compiled_config_source()).value();
  // A reference into the context, which therefore has to stay alive for the whole test.
  const shell::AccessPolicy& policy = *context.access;
  struct Case {
    std::string key, window;
    bool local, allowed;
  };
  const Case cases[] = {
      {"plugin:fs|write_file", "main", true, true},
      {"plugin:fs|write_text_file", "main", true, false},
      {"plugin:window|title", "main", true, true},
      {"plugin:window|set_title", "main", true, true},
      {"plugin:window|set_title", "main", false, false},  // another site's page keeps its own title
      {"plugin:window|set_fullscreen", "main", true, false},
      {"plugin:dialog|message", "main", false, false},  // another origin
      {"plugin:event|listen", "other", true, false},    // another window
      {"plugin:event|listen", "main", true, true},
      {"plugin:Event|listen", "main", true, false},  // keys compare exactly
  };
  for (const Case& c : cases) {
    // The case's window fills both label fields, so no case here has the two labels differing.
    const auto result = policy.check(c.key, {c.window, c.window, "", c.local});
    EXPECT_EQ(bool(result), c.allowed) << c.key;
    if (!result) {
      // The refusal reads the same whatever caused it: an ungranted key, another window or a page
      // that isn't local. The text names only the command.
      EXPECT_EQ(result.error().text, "Command " + c.key + " not allowed by ACL");
    }
  }
}

// The caller is the main window on a local page, which granted keys admit, so a refusal here can
// only come from the key itself. The last key names a service the grant has no entries for.
TEST(Grant, EveryCommandLeftOutIsRefused) {
  const shell::Context context = build_context(compiled_config_source()).value();
  for (const char* key : {"plugin:app|app_hide",
                          "plugin:app|app_show",
                          "plugin:app|default_window_icon",
                          "plugin:app|fetch_data_store_identifiers",
                          "plugin:app|remove_data_store",
                          "plugin:app|set_app_theme",
                          "plugin:app|set_dock_visibility",
                          "plugin:fs|copy_file",
                          "plugin:fs|create",
                          "plugin:fs|fstat",
                          "plugin:fs|ftruncate",
                          "plugin:fs|lstat",
                          "plugin:fs|read",
                          "plugin:fs|seek",
                          "plugin:fs|size",
                          "plugin:fs|truncate",
                          "plugin:fs|watch",
                          "plugin:fs|unwatch",
                          "plugin:fs|write_text_file",
                          "plugin:window|set_fullscreen",
                          "plugin:window|create",
                          "plugin:window|show",
                          "plugin:window|hide",
                          "plugin:window|close",
                          "plugin:window|set_size",
                          "plugin:window|set_position",
                          "plugin:webview|create_webview",
                          "plugin:webview|set_webview_zoom",
                          "plugin:unknown|anything"}) {
    EXPECT_EQ(context.access->check(key, {"main", "main", "", true}).error().text,
              std::string("Command ") + key + " not allowed by ACL");
  }
}

TEST(Grant, ResolvedFromTheCapabilitysPermissions) {
  const ResolvedGrant grant = resolved_grant();
  std::map<std::string, int> keys_by_service;
  std::vector<std::string> doubled;
  for (const auto& [key, entries] : grant.allowed) {
    // Cuts the service name out of the key: the prefix "plugin:" is 7 characters long, so in
    // "plugin:fs|exists" the bar is at 9 and substr(7, 2) gives "fs".
    ++keys_by_service[key.substr(7, key.find('|') - 7)];
    // Notes keys that hold exactly two entries; the key still counts once for its service.
    if (entries.size() == 2) doubled.push_back(key);
    for (const GrantEntry& entry : entries) {
      EXPECT_TRUE(entry.local_only) << key;
      // Equality with a one-element list also fails on an additional window or a repeated one.
      EXPECT_EQ(entry.windows, std::vector<std::string>{"main"}) << key;
      EXPECT_TRUE(entry.webviews.empty()) << key;
    }
  }
  // These counts add up to 112, the table size the next test asserts, so both change together when
  // a key is granted or dropped.
  EXPECT_EQ(keys_by_service, (std::map<std::string, int>{{"app", 8},
                                                         {"dialog", 5},
                                                         {"drag", 1},
                                                         {"event", 4},
                                                         {"fs", 16},
                                                         {"image", 5},
                                                         {"menu", 22},
                                                         {"path", 8},
                                                         {"resources", 1},
                                                         {"tray", 11},
                                                         {"webview", 4},
                                                         {"window", 27}}));
  // The comparison depends on order: the names are listed in ascending key order, as the loop has
  // to meet them.
  EXPECT_EQ(doubled, (std::vector<std::string>{"plugin:dialog|open", "plugin:dialog|save", "plugin:fs|exists",
                                               "plugin:fs|mkdir", "plugin:fs|read_dir", "plugin:fs|read_file"}));
  EXPECT_TRUE(grant.denied.empty());
  EXPECT_TRUE(grant.command_scopes.empty());
  ASSERT_EQ(grant.global_scopes.size(), 1u);
  // The fs scope is present but empty, which differs from having no scope entry.
  EXPECT_TRUE(grant.global_scopes.at("fs").allow.empty() && grant.global_scopes.at("fs").deny.empty());
  EXPECT_FALSE(grant.own_command_permissions);
}

TEST(Grant, EveryGrantedKeyAdmitsTheMainWindowOnALocalPageOnly) {
  const shell::Context context = build_context(compiled_config_source()).value();
  const ResolvedGrant grant = resolved_grant();
  // Stops the test on a wrong size; with an empty table the loop below would pass without checking
  // anything.
  ASSERT_EQ(grant.allowed.size(), 112u);
  for (const auto& [key, entries] : grant.allowed) {
    EXPECT_TRUE(context.access->check(key, {"main", "main", "", true})) << key;
    EXPECT_FALSE(context.access->check(key, {"main", "main", "", false})) << key;
    // "mainly" starts with "main", so matching labels by prefix would be caught here.
    EXPECT_FALSE(context.access->check(key, {"mainly", "mainly", "", true})) << key;
  }
  // Named outright, because the loop above accepts whatever keys the grant happens to hold.
  EXPECT_TRUE(context.access->check("plugin:app|shell_version", {"main", "main", "", true}));
}

TEST(Grant, LocalPagesAreTheContentAddressAndTheStartAddresssOrigin) {
  const shell::Context context = build_context(compiled_config_source()).value();
  EXPECT_TRUE(context.access->is_local(context.start_url.origin()));
  EXPECT_TRUE(context.access->is_local("zorva-app://localhost"));
  // "null" is what browsers report for an opaque origin, such as a sandboxed frame's, so it must
  // not pass as local.
  for (const char* other : {"null", "", "http://localhost:3000", "https://elsewhere.example"})
    EXPECT_FALSE(context.access->is_local(other)) << other;
}

// What the engine may give a page beyond calls: notifications and reading
// the clipboard, to the application's own page when the user's last input
// was in one of its own frames; nothing else, to nobody else.
TEST(Grant, EnginePermissionsGoOnlyToTheAppsOwnFrames) {
  const shell::Context context = build_context(compiled_config_source()).value();
  using enum shell::EnginePermission;
  const struct {
    shell::EnginePermission permission;
    bool local_page, input_in_own_frame, allowed;
  } cases[] = {
      {notifications, true, true, true},    {clipboard_read, true, true, true},
      {other, true, true, false},  // camera, microphone, location, …
      {notifications, false, true, false},  {clipboard_read, false, false, false},
      {clipboard_read, true, false, false},  // a foreign frame in the app's page had the input
      {notifications, true, false, false},
  };
  // A scoped enum has no stream output of its own, hence the cast; the two flags follow it as 0 or
  // 1.
  for (const auto& c : cases)
    EXPECT_EQ(context.access->allows(c.permission, {c.local_page, c.input_in_own_frame}), c.allowed)
        << static_cast<int>(c.permission) << " " << c.local_page << c.input_in_own_frame;
}

// A pattern has to cover the whole label, with ? standing for one character and * for a run of
// them.
TEST(Grant, LabelPatterns) {
  EXPECT_TRUE(label_matches("main", "main"));
  EXPECT_FALSE(label_matches("main", "main2"));
  EXPECT_TRUE(label_matches("*", "anything"));
  EXPECT_TRUE(label_matches("ma?n", "main"));
  // The first star takes "b" and the second "d".
  EXPECT_TRUE(label_matches("a*c*e", "abcde"));
  // After "c" is matched a "d" is left over, so the pattern fails although it fits the start of
  // the label.
  EXPECT_FALSE(label_matches("a*c", "abcd"));
}

}  // namespace
}  // namespace zorva::permissions
