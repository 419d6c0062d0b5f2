#include "shell/site_data.h"

#include <filesystem>
#include <system_error>

namespace zorva::shell {

std::string carry_over_site_data(const std::string& earlier, const std::string& now) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (fs::exists(fs::symlink_status(now, error)) || !fs::is_directory(fs::symlink_status(earlier, error))) return {};
  const fs::path partial = now + ".carrying-over";
  fs::remove_all(partial, error);  // what an interrupted start left
  fs::create_directories(fs::path(now).parent_path(), error);
  fs::copy(earlier, partial, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  if (!error) fs::rename(partial, now, error);
  if (!error) return {};
  std::error_code ignored;
  fs::remove_all(partial, ignored);
  return "could not carry the site data over from " + earlier + " to " + now + ": " + error.message();
}

}  // namespace zorva::shell
