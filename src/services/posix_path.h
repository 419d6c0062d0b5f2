#pragma once
// Path arithmetic on text, as a page author knows it from Node's path.posix:
// nothing here touches the file system (resolve only reads `cwd`).

#include <string>
#include <string_view>
#include <vector>

namespace zorva::services {

// "b.txt" for "/a/b.txt/"; with `ext` ".txt", "b". "" for "/".
std::string path_basename(std::string_view path, std::string_view ext = {});
// "/a" for "/a/b.txt", "." for "b.txt", "/" for "/".
std::string path_dirname(std::string_view path);
// ".txt" for "b.txt", "" for ".bashrc", "." for "b.".
std::string path_extname(std::string_view path);
bool path_is_absolute(std::string_view path);
// Resolves "." and ".." lexically and folds repeated "/"; keeps a trailing
// "/"; "." for "".
std::string path_normalize(std::string_view path);
// The non-empty parts joined by "/" and normalized; "." when none.
std::string path_join(const std::vector<std::string>& parts);
// The absolute path the parts name, read right to left until one is absolute,
// else against `cwd`; normalized, without a trailing "/".
std::string path_resolve(const std::vector<std::string>& parts, std::string_view cwd);

}  // namespace zorva::services
