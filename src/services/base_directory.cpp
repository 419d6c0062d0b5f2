/*
 * Turns the folder numbers a page sends into absolute paths in two steps. base_directory checks
 * the number and yields an enumerator, then resolve_base_directory looks that up in a
 * FolderSources, which folder_sources copies from the running application's environment. The name
 * table follows the enum's order, so the two must change together.
 */
#include "services/base_directory.h"

#include "services/posix_path.h"

#include <array>
#include <optional>

namespace zorva::services {
namespace {

// Entry i names the enumerator of value i + 1: "$AUDIO" at index 0 is audio = 1, "$TEMPLATE" at
// index 22 is templates = 23.
constexpr std::array<std::string_view, 23> kNames = {
    "$AUDIO",  "$CACHE",   "$CONFIG",   "$DATA", "$LOCALDATA", "$DOCUMENT", "$DOWNLOAD",     "$PICTURE",
    "$PUBLIC", "$VIDEO",   "$RESOURCE", "$TEMP", "$APPCONFIG", "$APPDATA",  "$APPLOCALDATA", "$APPCACHE",
    "$APPLOG", "$DESKTOP", "$EXE",      "$FONT", "$HOME",      "$RUNTIME",  "$TEMPLATE",
};

}  // namespace

Result<BaseDirectory> base_directory(std::int64_t number) {
  // Checked at full width, before the cast narrows to eight bits: 257 would otherwise become 1,
  // audio.
  if (number < 1 || number > static_cast<std::int64_t>(kNames.size()))
    return fail("unknown base directory " + std::to_string(number) + ": expected a number from 1 to 23");
  return static_cast<BaseDirectory>(number);
}

// Needs a value from 1 to 23, as base_directory returns; 0 would index far outside the table.
std::string_view variable_name(BaseDirectory directory) { return kNames[static_cast<std::size_t>(directory) - 1]; }

FolderSources folder_sources(const shell::Environment& environment) {
  return {.system = environment.folders,
          .identifier = environment.identifier,
          .resource_folder = path_dirname(environment.content_folder)};
}

Result<std::string> resolve_base_directory(BaseDirectory directory, const FolderSources& sources) {
  const shell::SystemFolders& system = sources.system;
  const auto app_folder = [&](const std::string& parent) { return parent + "/" + sources.identifier; };
  // An unset optional folder becomes an error that names it, such as "the folder $DOWNLOAD is not
  // defined on this system".
  const auto defined = [&](const std::optional<std::string>& folder) -> Result<std::string> {
    if (!folder) return fail("the folder " + std::string(variable_name(directory)) + " is not defined on this system");
    return *folder;
  };
  using enum BaseDirectory;
  switch (directory) {
    case audio: return defined(system.music);
    case cache: return system.cache;
    case config: return system.config;
    case data: return system.data;
    case local_data: return system.data;  // one data folder here, roaming or not
    case document: return defined(system.documents);
    case download: return defined(system.downloads);
    case picture: return defined(system.pictures);
    case public_share: return defined(system.public_share);
    case video: return defined(system.videos);
    case resource: return sources.resource_folder;
    case temp: return system.temp;
    case app_config: return app_folder(system.config);
    case app_data: return app_folder(system.data);
    case app_local_data: return app_folder(system.data);
    case app_cache: return app_folder(system.cache);
    case app_log: return app_folder(system.state);
    case desktop: return defined(system.desktop);
    case executable: return defined(system.executables);
    case font: return defined(system.fonts);
    case home: return system.home;
    case runtime: return defined(system.runtime);
    case templates: return defined(system.templates);
  }
  // Reached only by a value that is none of the enumerators.
  return fail("unknown base directory");
}

}  // namespace zorva::services
