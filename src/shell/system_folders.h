#pragma once
// The user's well-known folders as the platform defines them. A folder the
// system does not define is absent, never guessed.

#include <optional>
#include <string>

namespace zorva::shell {

struct SystemFolders {
  std::string home, cache, config, data, temp;
  std::string state;                       // state that outlives a run but is not worth keeping safe: logs, history
  std::optional<std::string> runtime;      // only where the session provides one
  std::optional<std::string> executables;  // the user's own programs, where defined
  std::optional<std::string> fonts;        // the user's fonts
  // The user's named folders; absent when not configured.
  std::optional<std::string> desktop, documents, downloads, music, pictures, public_share, templates, videos;
};

}  // namespace zorva::shell
