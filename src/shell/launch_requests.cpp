/*
 * Carries launch arguments from raw strings to the JSON the page reads. read_launch_arguments
 * sorts them into paths and URLs, encode_launch and decode_launch move that list between processes
 * as text, and admit_launch looks at the disk and widens the file scope before
 * launch_requests_json words the result. LaunchRequests is the only part that keeps state, a
 * bounded queue behind a mutex; the rest are free functions that work on what they are given.
 */
#include "shell/launch_requests.h"

#include <sys/stat.h>

#include <cctype>
#include <utility>

#include "common/file_url_path.h"
#include "common/text.h"
#include "calls/json_writer.h"

namespace zorva::shell {
namespace {

std::string lower_scheme(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  for (const char c : text.substr(0, colon))
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
  return ascii_lower(text.substr(0, colon));
}

}  // namespace

ReadArguments read_launch_arguments(std::span<const std::string> arguments, std::string_view cwd) {
  ReadArguments read;
  bool options_end = false;
  for (const std::string& argument : arguments) {
    if (!options_end && argument == "--") {
      options_end = true;
      continue;
    }
    // Tested before the general dash check, which would otherwise report it as an unknown option.
    if (!options_end && argument == "--automation") continue;
    if (!options_end && argument.starts_with('-')) {
      read.refused.push_back("unknown option " + repair_utf8(argument) + ", left out");
      continue;
    }
    if (argument.empty() || argument.find('\0') != std::string::npos) continue;
    // After "--" the scheme is left empty, so even "file:x" falls through to the last branch and
    // is read as a name under `cwd`.
    const std::string scheme = options_end ? "" : lower_scheme(argument);
    if (scheme == kAppUrlScheme) {
      read.arguments.push_back({LaunchArgument::Kind::url, argument});
    } else if (scheme == "file") {
      if (auto path = file_url_path(std::string_view(argument).substr(scheme.size() + 1))) {
        read.arguments.push_back({LaunchArgument::Kind::path, std::move(*path)});
      } else {
        read.refused.push_back(repair_utf8(argument) + " names no file on this computer, left out");
      }
    } else if (!scheme.empty() && argument.substr(scheme.size()).starts_with("://")) {
      // An address of another kind; a name with a colon in it ("notes:1.md") is a file's.
      read.refused.push_back(repair_utf8(argument) + " is not a file or a " + std::string(kAppUrlScheme) +
                             ": address, left out");
    } else {
      // Joined as text, with no "." or ".." resolved: "../a" from "/home/u" becomes
      // "/home/u/../a". A `cwd` of "/" gets no second slash.
      std::string path =
          argument.starts_with('/') ? argument : std::string(cwd) + (cwd.ends_with('/') ? "" : "/") + argument;
      read.arguments.push_back({LaunchArgument::Kind::path, std::move(path)});
    }
  }
  return read;
}

std::string encode_launch(std::span<const LaunchArgument> arguments) {
  std::string lines;
  for (const LaunchArgument& argument : arguments) {
    lines += argument.kind == LaunchArgument::Kind::path ? 'p' : 'u';
    lines += percent_encode_path(argument.text);
    lines += '\n';
  }
  return lines;
}

std::optional<std::vector<LaunchArgument>> decode_launch(std::string_view lines) {
  std::vector<LaunchArgument> arguments;
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    // The newline must sit at index 2 or later, leaving room for the kind letter and at least one
    // byte of text: "p\n" has it at 1 and is refused. One bad line discards the whole list,
    // whereas empty input is a valid empty list.
    if (end == std::string_view::npos || end < 2 || (lines[0] != 'p' && lines[0] != 'u')) return std::nullopt;
    auto text = percent_decode(lines.substr(1, end - 1));
    const auto kind = lines[0] == 'p' ? LaunchArgument::Kind::path : LaunchArgument::Kind::url;
    if (!text || text->find('\0') != std::string::npos ||
        (kind == LaunchArgument::Kind::path && !text->starts_with('/')))
      return std::nullopt;
    arguments.push_back({kind, std::move(*text)});
    lines.remove_prefix(end + 1);
  }
  return arguments;
}

std::vector<LaunchRequest> admit_launch(std::span<const LaunchArgument> arguments, FileScope& chosen) {
  std::vector<LaunchRequest> requests;
  std::vector<ScopeEntry> choices;
  for (const LaunchArgument& argument : arguments) {
    if (argument.kind == LaunchArgument::Kind::url) {
      requests.push_back({LaunchRequest::Kind::url, argument.text});
      continue;
    }
    struct stat info {};
    // stat follows symbolic links, so a link to a folder counts as a folder and a dangling link as
    // missing.
    const bool found = ::stat(argument.text.c_str(), &info) == 0, folder = found && S_ISDIR(info.st_mode);
    choices.push_back({argument.text, folder, folder});
    requests.push_back({!found   ? LaunchRequest::Kind::missing
                        : folder ? LaunchRequest::Kind::folder
                                 : LaunchRequest::Kind::file,
                        argument.text});
  }
  // The scope is widened before the requests are returned, so a caller never holds a path that has
  // not yet been passed to it.
  chosen.allow_all(choices);
  return requests;
}

std::string launch_requests_json(std::span<const LaunchRequest> requests) {
  std::string out = "[";
  for (const LaunchRequest& request : requests) {
    if (out.size() > 1) out += ',';
    if (request.kind == LaunchRequest::Kind::url) {
      out += "{\"kind\":\"url\",\"url\":" + json::quoted(request.text) + "}";
      continue;
    }
    const char* kind = request.kind == LaunchRequest::Kind::folder ? "folder"
                       : request.kind == LaunchRequest::Kind::file ? "file"
                                                                   : "missing";
    out += std::string("{\"kind\":\"") + kind + "\",\"path\":" + json::quoted(request.text) +
           ",\"url\":" + json::quoted("file://" + percent_encode_path(request.text)) + "}";
  }
  return out + "]";
}

void LaunchRequests::add(std::vector<LaunchRequest> requests) {
  std::lock_guard lock(mutex_);
  waiting_.insert(waiting_.end(), std::make_move_iterator(requests.begin()), std::make_move_iterator(requests.end()));
  // Trimmed after the insert, from the front: 250 waiting and 10 added make 260, and the first 4
  // go.
  if (waiting_.size() > kMostWaitingLaunchRequests)
    waiting_.erase(waiting_.begin(), waiting_.end() - kMostWaitingLaunchRequests);
}

std::vector<LaunchRequest> LaunchRequests::take() {
  std::lock_guard lock(mutex_);
  // Read and emptied under one lock, so a request added meanwhile is neither lost nor handed out
  // twice.
  return std::exchange(waiting_, {});
}

}  // namespace zorva::shell
