#pragma once
// Downloads of the windows' pages. The user chooses where each goes (the
// native save dialog, in the download folder with the suggested name, asking
// before it replaces a file); Cancel writes nothing. The transfer goes to a
// new hidden file beside the chosen one and is renamed over it only once
// whole, so a failed or cancelled transfer leaves nothing behind and touches
// no other file. Main thread.

#include <webkit/webkit.h>

#include <functional>
#include <string>

#include "common/error.h"
#include "shell/dialogs.h"

namespace zorva::shell::gtk {

class Downloads {
 public:
  struct Hooks {
    Dialogs* dialogs = nullptr;
    std::function<const std::string*(WebKitWebView*)> label_of;  // the view's window, or null
    std::function<bool(WebKitWebView*)> shows_local_page;        // the application's own page
    std::function<void(const std::string& path)> admit;          // joins the file-system scope
    std::function<std::string()> download_folder;
    // The bytes of a page file on the content address, which the engine's
    // network process cannot fetch for a download; an error when none.
    std::function<Result<std::string>(std::string_view url)> packaged_file;
  };
  explicit Downloads(Hooks hooks) : hooks_(std::move(hooks)) {}

  // Handles the downloads of the views of `session`.
  void watch(WebKitNetworkSession* session);

  struct Transfer;  // one download under way

 private:
  void started(WebKitDownload* download);
  void save_packaged(const std::string& url, const std::string& window, bool local);

  Hooks hooks_;
};

}  // namespace zorva::shell::gtk
