/*
 * Turns the path of a page address into an open file below one folder, and finds its MIME type.
 * The path is decoded and checked as text first, then resolved through its links and compared with
 * the resolved folder, and only then opened; each step relies on the one before. open_page_file
 * does this work, and load_page_file builds on it by reading the whole file into memory. Every
 * refusal before reading gives the same "not found".
 */
#include "shell/content_address.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "common/paths.h"
#include "common/text.h"
#include "common/try.h"

namespace zorva::shell {
namespace {

// The path's text with %XX sequences decoded; none when one is malformed or
// decodes to a separator or NUL, which a file name cannot hold.
std::optional<std::string> decode_path(std::string_view encoded) {
  // For example "a%2Fb" has no slash before decoding and one after, so it is refused, while
  // "a/b%20c" has one in both and passes.
  auto decoded = percent_decode(encoded);
  // A "/" that arrives decoded was one in the URL already; an encoded one was not.
  if (!decoded || std::ranges::count(*decoded, '/') != std::ranges::count(encoded, '/') ||
      decoded->find_first_of(std::string_view("\\\0", 2)) != std::string::npos)
    return std::nullopt;
  return decoded;
}

std::optional<std::string> real_path(const std::string& path) {
  // Given a null buffer, realpath allocates the result with malloc, hence the free deleter. It
  // fails for a path that does not exist.
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

Result<std::string> read_whole(int fd, std::size_t size_hint) {
  std::string bytes;
  // The size only reserves memory; the loop reads to the end of the file, so a file that has grown
  // or shrunk since is still read as it is.
  bytes.reserve(size_hint);
  std::array<char, 64 * 1024> chunk;
  for (;;) {
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail_errno(errno);
    if (got == 0) return bytes;
    bytes.append(chunk.data(), static_cast<std::size_t>(got));
  }
}

}  // namespace

// The returned view points at string literals, so it stays valid after `file_name` is gone.
std::string_view page_mime_type(std::string_view file_name) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".wasm", "application/wasm"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},
      {".ts", "text/plain; charset=utf-8"},
  };
  const std::size_t dot = file_name.rfind('.');
  const std::size_t slash = file_name.rfind('/');
  // A dot before the last slash belongs to a folder: "v1.2/readme" has no extension and gets the
  // fallback type.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::string extension(file_name.substr(dot));
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const auto& [suffix, type] : kTypes)
      if (extension == suffix) return type;
  }
  return "application/octet-stream";
}

Result<OpenPageFile> open_page_file(const std::string& folder, std::string_view url_path) {
  const auto not_found = [] { return fail("not found"); };
  const std::optional<std::string> decoded = decode_path(url_path);
  // Checked after decoding, so "%2e%2e" is caught as well as "..".
  if (!decoded || has_dot_dot_component(*decoded)) return not_found();
  // The folder is resolved too, because the target is compared in resolved form; a folder reached
  // through a link would otherwise seem to contain none of its files.
  const std::optional<std::string> root = real_path(folder);
  if (!root) return not_found();
  std::optional<std::string> target = real_path(*root + "/" + *decoded);
  // A symbolic link may point anywhere; only what resolves inside is served.
  if (!target || !is_below_or_same(*target, *root)) return not_found();
  struct stat info {};
  // An empty path resolves to the folder itself and so ends up at its index.html.
  if (::stat(target->c_str(), &info) == 0 && S_ISDIR(info.st_mode)) *target += "/index.html";

  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, and O_NOFOLLOW refuses an
  // index.html that is itself a link, since that name was added after the check. Type and size
  // then come from the open descriptor, not the path.
  UniqueFd fd(::open(target->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return not_found();
  return OpenPageFile{std::move(fd), static_cast<std::uint64_t>(info.st_size), page_mime_type(*target)};
}

Result<PageFile> load_page_file(const std::string& folder, std::string_view url_path) {
  ZORVA_TRY(const OpenPageFile file, open_page_file(folder, url_path));
  ZORVA_TRY(std::string bytes, read_whole(file.fd.get(), static_cast<std::size_t>(file.size)));
  return PageFile{std::move(bytes), file.mime_type};
}

}  // namespace zorva::shell
