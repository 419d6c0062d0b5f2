#pragma once
// Services run against the in-memory backend: one `main` window of 1400×900
// on a local page, the page's resources, and calls made as the page in
// `main` makes them. The answer is read once the command has answered
// (commands that wait on the user answer as the scripted dialog does).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "calls/command.h"
#include "calls/resource_table.h"
#include "shell/fake/fake_app.h"

namespace zorva::test {

struct Answered {
  bool ok = false;
  std::string body;
  bool operator==(const Answered&) const = default;
};

// For failures in tables: {false, "\"text\""}.
Answered failed(std::string_view text);

class ServiceHarness {
 public:
  ServiceHarness();

  // The window's document ends and the next begins, as on a reload (the
  // app's core ends what the last one held).
  void reload(std::string_view window = "main");

  // The same, for a command that may answer later: the answer, once there.
  std::shared_ptr<const std::optional<Answered>> send(const calls::Service& service, std::string_view command,
                                                      std::string json = "{}", std::string_view window = "main");

  // Runs `command` of `service` with `json` arguments, as the page in `window` would.
  Answered call(const calls::Service& service, std::string_view command, std::string json = "{}",
                std::string_view window = "main");

  shell::core::ShellCore::Stores stores = shell::fake::fresh_stores();
  std::shared_ptr<shell::core::EventHub> events = stores.events;
  calls::ResourceTable& resources = *stores.resources;
  std::unique_ptr<shell::fake::FakeApp> app;
};

}  // namespace zorva::test
