#pragma once
// How the file-system service reads a path argument: a URL or a path, never
// with a ".." component, taken relative to a well-known folder when the call
// names one.

#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "services/base_directory.h"

namespace zorva::services {

// The detail of the argument error for a path with a ".." component.
inline constexpr std::string_view kTraversalRefused =
    "cannot traverse directory, rewrite the path without the use of `../`";

// The path a path argument names. A text that parses as a URL with a scheme
// of two or more letters is a URL, read as a URL parser reads it: a file URL
// with no host or the host "localhost" (any case) names the path its
// percent-decoded segments spell ("file:/x", "file:///x" and
// "file://LOCALHOST/x" all name "/x"); any other URL fails with "URL is not
// a valid path". Fails with kTraversalRefused for a ".."
// component (also one spelled with percent escapes in a URL), and with
// "file name contained an unexpected NUL byte" for a plain path with a NUL,
// which would otherwise cut the path short at the system.
Result<std::string> path_from_argument(std::string_view text);

// `path` taken relative to `base` (a path that is already absolute stays as
// it is). Fails when the system does not define that folder.
Result<std::string> resolve_against(const std::string& path, std::optional<BaseDirectory> base,
                                    const FolderSources& sources);

}  // namespace zorva::services
