#pragma once
// The web view is not private: cookies persist with the rest of its site data.
// The engine keeps local storage and IndexedDB under the session's data
// folder by itself, but cookies only in memory unless told where to keep
// them.

#include <webkit/webkit.h>

namespace zorva::shell::gtk {

// Keeps the session's cookies in an SQLite file in its data folder (none for
// a session that keeps nothing on disk).
void keep_cookies(WebKitNetworkSession* session);

}  // namespace zorva::shell::gtk
