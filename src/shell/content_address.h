#pragma once
// The shell's built-in content address: the application's packaged pages,
// served by the shell itself as <kContentScheme>://localhost/<path> from the
// installed web folder (or web/ in a build tree). Command calls travel on a
// scheme of their own, so a page address is never a command endpoint.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/unique_fd.h"

namespace zorva::shell {

inline constexpr std::string_view kContentScheme = "zorva-app";
inline constexpr std::string_view kContentHost = "localhost";

struct PageFile {
  std::string bytes;
  std::string_view mime_type;
};

// The file that `url_path` (the URL's path, percent-encoded as in the URL)
// names below `folder`; a folder serves its index.html. Fails with "not found"
// for anything missing and for every way out of `folder`: a ".." component
// (also percent-encoded), an encoded "/" or NUL, a symbolic link whose target
// lies outside. The caller answers 404 either way.
Result<PageFile> load_page_file(const std::string& folder, std::string_view url_path);

// The same file, opened (regular files only, no link followed at the end)
// for the caller to read as it goes: a large page file is never read whole
// where it is asked for.
struct OpenPageFile {
  UniqueFd fd;
  std::uint64_t size = 0;
  std::string_view mime_type;
};
Result<OpenPageFile> open_page_file(const std::string& folder, std::string_view url_path);

// The MIME type a page file is served with, by its extension.
std::string_view page_mime_type(std::string_view file_name);

}  // namespace zorva::shell
