#pragma once
// The one reading of a file URL in the app: the command line, the page's
// paths and the services all take "file:" addresses this way.

#include <optional>
#include <string>
#include <string_view>

namespace zorva {

// The path the file URL names, given what follows its "file:", parsed as a
// URL parser reads one: tabs and line breaks are dropped, "\" counts as "/",
// the authority (after "//") is a host compared without case, and a path that
// does not start with "/" is taken from the root ("file:x" is "/x",
// "file:/etc/hosts" is "/etc/hosts"). None when it names another host or its
// path does not decode (or holds a NUL).
std::optional<std::string> file_url_path(std::string_view after_scheme);

}  // namespace zorva
