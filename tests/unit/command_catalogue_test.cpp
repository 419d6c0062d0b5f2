// One catalogue of commands: what the grant allows, what the services and the
// program register, and what the page modules call agree.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "app/assemble.h"
#include "permissions/grant.h"
#include "shell/fake/fake_app.h"

namespace zorva {
namespace {

using Names = std::set<std::string>;

// Builds the services from the same assemble() the program uses, over a fake app, so a service
// added or dropped there changes this set. Names are written as the grant writes its keys,
// "plugin:<service>|<command>".
Names registered_service_commands() {
  const shell::Builder builder = assemble();
  // The fake app takes the builder's own sessions, events and resources, so that the app and the
  // services made from that builder work on the same ones.
  shell::fake::FakeApp app(shell::Context{},
                           {.sessions = builder.sessions, .events = builder.events, .resources = builder.resources});
  Names names;
  for (const calls::Service& service : builder.make_services(app))
    for (const calls::Command& command : service.commands)
      names.insert("plugin:" + service.name + "|" + std::string(command.name));
  return names;
}

Names granted() {
  Names names;
  // Only the keys are compared; what each entry allows plays no part here.
  for (const auto& [key, entries] : permissions::resolved_grant().allowed) names.insert(key);
  return names;
}

// Every "plugin:<service>|<command>" a page module or the page's transport names, written out or through
// its helper (`call('x')`, `ask('x')`) over a "plugin:<service>|${command}".
Names called_by_page_modules() {
  Names names;
  // The two plugin patterns cannot match the same text: `$` is outside [a-z_], so
  // "plugin:fs|${command}" is found by `helper` and never by `literal`.
  const std::regex literal(R"(plugin:([a-z]+)\|([a-z_]+))"), helper(R"(plugin:([a-z]+)\|\$\{command\})"),
      through(R"(\b(?:call|ask)\('([a-z_]+)')");
  std::vector<std::filesystem::path> modules{ZORVA_TRANSPORT_JS};  // listening is the transport's own
  for (const auto& entry : std::filesystem::directory_iterator(ZORVA_PAGE_API_DIR)) modules.push_back(entry.path());
  for (const auto& path : modules) {
    if (path.extension() != ".js") continue;
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    // A named copy, because the regex iterators and matches below point into this string.
    const std::string module = text.str();
    for (auto at = std::sregex_iterator(module.begin(), module.end(), literal); at != std::sregex_iterator(); ++at)
      names.insert("plugin:" + (*at)[1].str() + "|" + (*at)[2].str());
    // One helper per module is looked for, and its service is given to every call('x') or ask('x')
    // in that module: a helper over "plugin:fs|${command}" with call('stat') yields
    // "plugin:fs|stat".
    std::smatch service;
    if (!std::regex_search(module, service, helper)) continue;
    for (auto at = std::sregex_iterator(module.begin(), module.end(), through); at != std::sregex_iterator(); ++at)
      names.insert("plugin:" + service[1].str() + "|" + (*at)[1].str());
  }
  return names;
}

// What is in `a` but not in `b`. set_difference needs both sides sorted, which std::set ensures.
Names minus(const Names& a, const Names& b) {
  Names out;
  std::ranges::set_difference(a, b, std::inserter(out, out.end()));
  return out;
}

TEST(CommandCatalogue, TheGrantTheServicesAndThePageModulesAgree) {
  const Names services = registered_service_commands(), grant = granted(), page = called_by_page_modules();
  EXPECT_EQ(minus(grant, services), Names{}) << "granted but answered by no service";
  EXPECT_EQ(minus(services, grant), Names{}) << "answered but never granted";
  EXPECT_EQ(minus(page, grant), Names{}) << "called by a page module but not granted";
  EXPECT_EQ(minus(grant, page), Names{}) << "granted but no page module calls it";
}

}  // namespace
}  // namespace zorva
