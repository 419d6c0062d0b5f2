#pragma once
// Command keys: "plugin:" + service + "|" + command addresses a command of a
// shell service; a bare name addresses one of the program's own commands.

#include <optional>
#include <string>
#include <string_view>

namespace zorva::calls {

inline constexpr std::string_view kServicePrefix = "plugin:";

struct ServiceCommand {
  std::string_view service;
  std::string_view command;  // empty when the key has no "|"
};

// The service and command a key names; nullopt for a bare name.
inline std::optional<ServiceCommand> parse_command_key(std::string_view key) {
  if (!key.starts_with(kServicePrefix)) return std::nullopt;
  key.remove_prefix(kServicePrefix.size());
  const auto bar = key.find('|');
  if (bar == std::string_view::npos) return ServiceCommand{key, {}};
  return ServiceCommand{key.substr(0, bar), key.substr(bar + 1)};
}

// The key of `command` in `service`.
inline std::string command_key(std::string_view service, std::string_view command) {
  return std::string(kServicePrefix) + std::string(service) + "|" + std::string(command);
}

}  // namespace zorva::calls
