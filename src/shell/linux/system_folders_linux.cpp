#include "shell/linux/system_folders_linux.h"

#include <glib.h>

namespace zorva::shell::linux {
namespace {

std::optional<std::string> named(GUserDirectory which) {
  const char* path = g_get_user_special_dir(which);
  if (!path || !*path) return std::nullopt;
  return std::string(path);
}

std::optional<std::string> from_environment(const char* name) {
  const char* value = g_getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::string app_state_file(const std::string& identifier, std::string_view name) {
  const std::string folder = std::string(g_get_user_state_dir()) + "/" + identifier;
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return {};
  return folder + "/" + std::string(name);
}

SystemFolders system_folders() {
  SystemFolders folders;
  folders.home = g_get_home_dir();
  folders.cache = g_get_user_cache_dir();
  folders.config = g_get_user_config_dir();
  folders.data = g_get_user_data_dir();
  folders.state = g_get_user_state_dir();  // $XDG_STATE_HOME, else ~/.local/state
  folders.temp = g_get_tmp_dir();
  // GLib falls back to the cache folder when the session has no runtime
  // folder; a folder that is not one must not be reported as one.
  folders.runtime = from_environment("XDG_RUNTIME_DIR");
  // The user's own programs: $XDG_BIN_HOME where set, else ~/.local/bin
  // (file-hierarchy(7)).
  folders.executables = from_environment("XDG_BIN_HOME");
  if (!folders.executables) folders.executables = folders.home + "/.local/bin";
  folders.fonts = folders.data + "/fonts";  // where fontconfig looks for the user's fonts
  folders.desktop = named(G_USER_DIRECTORY_DESKTOP);
  folders.documents = named(G_USER_DIRECTORY_DOCUMENTS);
  folders.downloads = named(G_USER_DIRECTORY_DOWNLOAD);
  folders.music = named(G_USER_DIRECTORY_MUSIC);
  folders.pictures = named(G_USER_DIRECTORY_PICTURES);
  folders.public_share = named(G_USER_DIRECTORY_PUBLIC_SHARE);
  folders.templates = named(G_USER_DIRECTORY_TEMPLATES);
  folders.videos = named(G_USER_DIRECTORY_VIDEOS);
  return folders;
}

}  // namespace zorva::shell::linux
