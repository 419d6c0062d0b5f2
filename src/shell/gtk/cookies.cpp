/*
 * Has a lasting session store its cookies in cookies.sqlite in its base data folder; a null or
 * ephemeral session, or one without such a folder, returns early and keeps its cookie storage as
 * it was.
 */
#include "shell/gtk/cookies.h"

#include <string>

namespace zorva::shell::gtk {

void keep_cookies(WebKitNetworkSession* session) {
  if (!session || webkit_network_session_is_ephemeral(session)) return;
  WebKitWebsiteDataManager* data = webkit_network_session_get_website_data_manager(session);
  const char* folder = data ? webkit_website_data_manager_get_base_data_directory(data) : nullptr;
  if (!folder) return;
  const std::string file = std::string(folder) + "/cookies.sqlite";
  webkit_cookie_manager_set_persistent_storage(webkit_network_session_get_cookie_manager(session), file.c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
}

}  // namespace zorva::shell::gtk
