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
  std::string content_folder;      // the packaged pages
  std::string web_process_folder;  // the call transport's web-process module; empty: none found
  // Started by a WebDriver server (--automation): the window is the driver's.
  bool automation = false;
  // The user asked for the web inspector (ZORVA_INSPECTOR=1): its console
  // has the page's whole native access, so only development builds offer it
  // unasked.
  bool inspector = false;
  // What the launch asked to open (see launch_requested).
  std::vector<shell::LaunchArgument> launch;
};

// Whether the environment asks for the web inspector ("ZORVA_INSPECTOR=1").
bool inspector_requested();

// Whether the command line asks for WebDriver automation ("--automation", as
// WebKit's driver starts a browser).
bool automation_requested(int argc, char** argv);

// The files, folders and app URLs the command line names (none under
// WebDriver); what it leaves out is said on standard error, a line each.
std::vector<shell::LaunchArgument> launch_requested(int argc, char** argv);

// This build's values.
ConfigSource compiled_config_source();

// Points the app's own texts at their catalogues: the installed ones beside
// the running binary (<prefix>/share/locale), else the build tree's.
void bind_texts();

// Builds the whole context (configuration, icon, permission grant). Fails,
// with nothing partial, when the version or a start address does not parse.
Result<shell::Context> build_context(const ConfigSource& source);

}  // namespace zorva
