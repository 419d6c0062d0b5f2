#pragma once
// Downloads of the windows' pages. Only a download that a click or key of the
// user's started is offered; the user chooses where each goes (the native
// save dialog, in the download folder with the suggested name, asking before
// it replaces a file), one dialog at a time in the application's one queue of
// dialogs, within the page's bound; Cancel writes nothing. The transfer goes to a
// new hidden file beside the chosen one and is renamed over it only once
// whole: when the engine says it finished and the bytes received are all the
// server announced. A failed, cut-off or cancelled transfer leaves nothing
// behind and touches no other file, and the user is told of a failure (the
// page's console and a native message that names the file). What a killed
// run left half-written is removed at the next start. Main thread.

#include <webkit/webkit.h>

#include <functional>
#include <string>

#include "common/error.h"
#include "shell/core/dialog_queue.h"
#include "shell/dialogs.h"
#include "shell/download_record.h"

namespace zorva::shell::gtk {

class Downloads {
 public:
  struct Hooks {
    Dialogs* dialogs = nullptr;
    // The application's one queue of dialogs, where a save dialog waits its
    // turn within the page's bound and ends with the page's session, and
    // the sessions, which say which document of the window asked.
    core::DialogQueue* queue = nullptr;
    const calls::PageSessions* sessions = nullptr;
    // Whether a click or key of the user's started the view's navigation to
    // the download's address (shell/user_gestures.h); spends it.
    std::function<bool(WebKitWebView*, std::string_view url)> started_by_user;
    std::function<const std::string*(WebKitWebView*)> label_of;  // the view's window, or null
    std::function<bool(WebKitWebView*)> shows_local_page;        // the application's own page
    std::function<void(const std::string& path)> admit;          // joins the file-system scope
    std::function<std::string()> download_folder;
    // The bytes of a page file on the content address, which the engine's
    // network process cannot fetch for a download; an error when none.
    std::function<Result<std::string>(std::string_view url)> packaged_file;
    // Saves `bytes` as the whole file at `path` (the app's one save path).
    std::function<Result<void>(const std::string& path, std::string_view bytes)> save;
    // A line for the page's console in the window labelled so.
    std::function<void(const std::string& window, const std::string& text)> tell_page;
    // The record of partial files under way (see DownloadRecord); empty: none.
    std::string record;
  };
  // Removes what the record says an earlier run left half-written.
  explicit Downloads(Hooks hooks);

  // Handles the downloads of the views of `session`.
  void watch(WebKitNetworkSession* session);

  struct Transfer;  // one download under way

 private:
  void started(WebKitDownload* download);
  void save_packaged(const std::string& url, const std::string& window, bool local);
  // Shows the save dialog for `window` in its turn; `chosen` gets the answer,
  // `cancel` runs instead when the page's document ends first. False (and a
  // console line) when the page already has as many dialogs waiting as it may.
  bool ask_where(const std::string& window, FileDialog save,
                 std::function<void(std::optional<std::vector<std::string>>)> chosen, std::function<void()> cancel);
  // The page's console and a native message in `window` say `text`.
  void tell_user(const std::string& window, const std::string& text);

  Hooks hooks_;
  DownloadRecord record_;
};

}  // namespace zorva::shell::gtk
