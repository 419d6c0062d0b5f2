#pragma once
// The well-known folders that a page names by number (the path service's
// resolve_directory, the file-system service's `baseDir`), and where each is
// on this system. The "$APP…" folders are the application's own, named after
// its identifier inside the user's folders.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/error.h"
#include "shell/app.h"
#include "shell/system_folders.h"

namespace zorva::services {

enum class BaseDirectory : std::uint8_t {
  audio = 1,
  cache,
  config,
  data,
  local_data,
  document,
  download,
  picture,
  public_share,
  video,
  resource,
  temp,
  app_config,
  app_data,
  app_local_data,
  app_cache,
  app_log,
  desktop,
  executable,
  font,
  home,
  runtime,
  templates,
};

// The folder numbered `number` (1 to 23); any other number fails.
Result<BaseDirectory> base_directory(std::int64_t number);
// "$AUDIO", "$APPCONFIG", …: the name under which the folder is known.
std::string_view variable_name(BaseDirectory directory);

struct FolderSources {
  shell::SystemFolders system;
  std::string identifier;       // the application's, e.g. "com.zorva.workspace"
  std::string resource_folder;  // where the application's packaged files are
};

// The sources as the running application has them.
FolderSources folder_sources(const shell::Environment& environment);

// The folder's absolute path; fails when the system does not define it (an
// unconfigured named folder, no runtime folder in this session).
Result<std::string> resolve_base_directory(BaseDirectory directory, const FolderSources& sources);

}  // namespace zorva::services
