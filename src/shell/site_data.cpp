#include "shell/site_data.h"

#include <filesystem>
#include <system_error>

namespace zorva::shell {

namespace {

namespace fs = std::filesystem;

// Folders, files and links (as links) of `from` into `to`; anything else
// (a FIFO, a socket, a device) is no site data and is left behind, so it can
// neither block the copy nor hang it.
void copy_tree(const fs::path& from, const fs::path& to, std::error_code& error) {
  fs::create_directory(to, error);
  for (auto it = fs::recursive_directory_iterator(from, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const fs::path target = to / it->path().lexically_relative(from);
    const fs::file_status status = it->symlink_status(error);
    if (error) return;
    if (fs::is_symlink(status)) {
      fs::copy_symlink(it->path(), target, error);
    } else if (fs::is_directory(status)) {
      fs::create_directory(target, error);
    } else if (fs::is_regular_file(status)) {
      fs::copy_file(it->path(), target, error);
    }
  }
}

}  // namespace

std::string carry_over_site_data(const std::string& earlier, const std::string& now) {
  std::error_code error;
  if (fs::exists(fs::symlink_status(now, error)) || !fs::is_directory(fs::symlink_status(earlier, error))) return {};
  const fs::path partial = now + ".carrying-over";
  fs::remove_all(partial, error);  // what an interrupted start left
  fs::create_directories(fs::path(now).parent_path(), error);
  error.clear();
  copy_tree(earlier, partial, error);
  if (!error) fs::rename(partial, now, error);
  if (!error) return {};
  std::error_code ignored;
  fs::remove_all(partial, ignored);
  return "could not carry the site data over from " + earlier + " to " + now + ": " + error.message();
}

}  // namespace zorva::shell
