#include "shell/site_data.h"

#include <filesystem>
#include <system_error>

namespace zorva::shell {

namespace {

namespace fs = std::filesystem;

// Folders, files and links (as links) of `from` into `to`; anything else
// (a FIFO, a socket, a device) is no site data and is left behind, so it can
// neither block the copy nor hang it. Stops at the first failure, which it
// returns; every step has its own error, so none is lost to the next.
std::error_code copy_tree(const fs::path& from, const fs::path& to) {
  std::error_code error;
  if (!fs::create_directory(to, error) && !error) error = std::make_error_code(std::errc::file_exists);
  if (error) return error;
  fs::recursive_directory_iterator it(from, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::path target = to / it->path().lexically_relative(from);
    const fs::file_status status = it->symlink_status(error);
    if (error) return error;
    if (fs::is_symlink(status)) {
      fs::copy_symlink(it->path(), target, error);
    } else if (fs::is_directory(status)) {
      fs::create_directory(target, error);
    } else if (fs::is_regular_file(status)) {
      fs::copy_file(it->path(), target, error);
    }
    if (error) return error;
  }
  return error;
}

}  // namespace

bool site_data_to_carry_over(const std::string& earlier, const std::string& now) {
  std::error_code error;
  return !fs::exists(fs::symlink_status(now, error)) && fs::is_directory(fs::symlink_status(earlier, error));
}

std::string carry_over_site_data(const std::string& earlier, const std::string& now) {
  if (!site_data_to_carry_over(earlier, now)) return {};
  std::error_code error;
  const fs::path partial = now + ".carrying-over";
  fs::remove_all(partial, error);  // what an interrupted start left
  if (!error) fs::create_directories(fs::path(now).parent_path(), error);
  if (!error) error = copy_tree(earlier, partial);
  // The copy is installed only whole: a failed one installs nothing and is
  // tried again at the next start, as the new folder is still missing then.
  if (!error) fs::rename(partial, now, error);
  if (!error) return {};
  std::error_code ignored;
  fs::remove_all(partial, ignored);
  return "could not carry the site data over from " + earlier + " to " + now +
         " (tried again at the next start): " + error.message();
}

}  // namespace zorva::shell
