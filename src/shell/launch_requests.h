#pragma once
// What the user asks the app to open from outside it: files, folders and
// URLs of the app's own scheme, given at start (the desktop entry's %U, a
// terminal) or handed to the running app by a later launch. A path joins the
// file scope as a drop does; a URL is handed to the page as text, never
// loaded. The page takes what waits (`app.launchRequests()`), and a running
// page hears of a later launch's requests as an app event. Platform-free.

#include <cstddef>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/file_scope.h"

namespace zorva::shell {

inline constexpr std::string_view kAppUrlScheme = "zorva-workspace";
inline constexpr const char* kLaunchRequestedEvent = "zorva://launch-requested";
// Waiting for the page at most; past it the oldest go.
inline constexpr std::size_t kMostWaitingLaunchRequests = 256;

struct LaunchArgument {
  enum class Kind { path, url };
  Kind kind = Kind::path;
  std::string text;  // an absolute path (any bytes but NUL), or the URL as given
  bool operator==(const LaunchArgument&) const = default;
};

struct ReadArguments {
  std::vector<LaunchArgument> arguments;
  std::vector<std::string> refused;  // each a line saying what was left out and why
};

// A launch's arguments as the launching process reads them: "--automation"
// left out, file URLs (of this machine) read as paths, relative paths taken
// from `cwd`, URLs of the app's scheme kept as they are; an option or a URL
// of any other kind is refused.
ReadArguments read_launch_arguments(std::span<const std::string> arguments, std::string_view cwd);

// The arguments as lines for the single-instance channel: one per line,
// its bytes percent-encoded (a file name may hold a line break).
std::string encode_launch(std::span<const LaunchArgument> arguments);
// None when a line is not one encode_launch writes.
std::optional<std::vector<LaunchArgument>> decode_launch(std::string_view lines);

struct LaunchRequest {
  enum class Kind { file, folder, missing, url };
  Kind kind = Kind::file;
  std::string text;  // the path, or the URL
  bool operator==(const LaunchRequest&) const = default;
};

// The arguments as the page will get them: each path looked at and admitted
// to `chosen` (a folder with everything below it, as a drop; a path that does
// not exist yet itself, so the page may make it).
std::vector<LaunchRequest> admit_launch(std::span<const LaunchArgument> arguments, FileScope& chosen);

// [{kind, path, url}] for paths (`url` is the path's file URL, which names a
// name that is not UTF-8 exactly) and [{kind: "url", url}] for URLs.
std::string launch_requests_json(std::span<const LaunchRequest> requests);

// The requests the page has not taken yet. Any thread.
class LaunchRequests {
 public:
  void add(std::vector<LaunchRequest> requests);
  std::vector<LaunchRequest> take();

 private:
  std::mutex mutex_;
  std::vector<LaunchRequest> waiting_;  // guarded by mutex_
};

}  // namespace zorva::shell
