#pragma once
// The application's compiled-in configuration, built into the context that the
// shell runs with.

#include <string_view>

#include "common/error.h"
#include "shell/context.h"

namespace zorva {

struct ConfigSource {
  std::string_view version;
  std::string_view development_start_url;
  std::string_view production_start_url;
  bool production = false;
  // Offline build: the packaged page on the content address is the start
  // page, so the app runs without any server.
  bool offline = false;
  std::string content_folder;  // the packaged pages
};

// This build's values.
ConfigSource compiled_config_source();

// Builds the whole context (configuration, icon, permission grant). Fails,
// with nothing partial, when the version or a start address does not parse.
Result<shell::Context> build_context(const ConfigSource& source);

}  // namespace zorva
