#include "shell/gtk/downloads.h"

#include <fcntl.h>
#include <libsoup/soup.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <random>

#include "common/texts.h"
#include "shell/content_address.h"
#include "shell/download_record.h"
#include "shell/linux/glib_ptr.h"

namespace zorva::shell::gtk {

using namespace linux;  // the GLib layer this backend builds on

// One download, from its start until it has ended one way or another. The
// download's signal handlers share it; it lets go of the download when the
// download finishes (after a failure too), which ends the circle.
struct Downloads::Transfer {
  Downloads* self;
  GObjectPtr<WebKitDownload> download;
  std::string window;   // the label of the window whose page started it
  bool local = false;   // started by one of the application's own pages
  std::string chosen;   // where the user wants it
  std::string partial;  // where it is written until whole
  bool failed = false;  // the engine said so (a cancel among them)
  std::string failure;  // why it was not saved, for the user (none: cancelled or saved)

  void decide(const char* suggested);
  void finish();
};

namespace {

// A name beside `chosen` that nothing uses yet: ".name.part-NNNNNN", within
// NAME_MAX whatever the chosen name.
std::string partial_beside(const std::string& chosen) {
  std::random_device random;
  for (int tries = 0; tries < 100; ++tries) {
    const std::string candidate = partial_name_beside(chosen, random() % 1000000);
    if (::access(candidate.c_str(), F_OK) != 0 && errno == ENOENT) return candidate;
  }
  return {};
}

// Whether the whole of what the server announced arrived. A transfer the
// server cut off ends as if finished, short of its Content-Length; an
// encoded body's length says nothing of the decoded bytes, so only an
// identity body is measured.
struct Received {
  guint64 got = 0, announced = 0;
  bool whole() const { return announced == 0 || got == announced; }
};
Received received(WebKitDownload* download) {
  Received out{webkit_download_get_received_data_length(download), 0};
  WebKitURIResponse* response = webkit_download_get_response(download);
  if (!response) return out;
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* encoding = headers ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
  if (encoding && g_ascii_strcasecmp(encoding, "identity") != 0) return out;
  out.announced = webkit_uri_response_get_content_length(response);
  return out;
}

std::string base_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

using Shared = std::shared_ptr<Downloads::Transfer>;

template <class Handler>
void connect(WebKitDownload* download, const char* signal, Handler handler, const Shared& transfer) {
  g_signal_connect_data(download, signal, G_CALLBACK(handler), hand_over(std::make_unique<Shared>(transfer)),
                        destroy_handed_closure<Shared>, GConnectFlags(0));
}

}  // namespace

Downloads::Downloads(Hooks hooks) : hooks_(std::move(hooks)), record_(hooks_.record) {
  // What a run that was killed mid-transfer left behind.
  if (const std::size_t removed = record_.remove_leftovers())
    std::fprintf(stderr, "removed %zu partial download files an earlier run left\n", removed);
}

void Downloads::watch(WebKitNetworkSession* session) {
  g_signal_connect(session, "download-started",
                   G_CALLBACK(+[](WebKitNetworkSession*, WebKitDownload* download, Downloads* self) {
                     guarded([&] { self->started(download); });
                   }),
                   this);
}

void Downloads::started(WebKitDownload* download) {
  auto transfer = std::make_shared<Transfer>(Transfer{this, retain(download)});
  WebKitWebView* view = webkit_download_get_web_view(download);
  if (view) {
    transfer->local = hooks_.shows_local_page(view);
    if (const std::string* label = hooks_.label_of(view)) transfer->window = *label;
  }
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  // A page may not open save dialogs by itself, one after another: a
  // download is offered only when its own navigation was the user's.
  if (!view || !hooks_.started_by_user || !hooks_.started_by_user(view, uri ? uri : "")) {
    webkit_download_cancel(download);
    if (hooks_.tell_page && !transfer->window.empty())
      hooks_.tell_page(transfer->window, std::string("ZORVA Workspace: a download of ") + (uri ? uri : "") +
                                             " was refused: no click or key of the user's started it.");
    return;
  }
  if (uri && g_str_has_prefix(uri, (std::string(kContentScheme) + "://").c_str())) {
    // The network process cannot fetch the content address: the shell saves it.
    webkit_download_cancel(download);
    return save_packaged(uri, transfer->window, transfer->local);
  }
  // WebKit writes only where it is told, and never over an existing file.
  webkit_download_set_allow_overwrite(download, FALSE);
  connect(
      download, "decide-destination",
      +[](WebKitDownload*, gchar* suggested, Shared* transfer) -> gboolean {
        guarded([&] { (*transfer)->decide(suggested); });
        return TRUE;  // answered once the user has chosen
      },
      transfer);
  connect(
      download, "failed",
      +[](WebKitDownload*, GError* error, Shared* transfer) {
        (*transfer)->failed = true;
        if (!g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
          (*transfer)->failure = error ? error->message : "the transfer failed";
      },
      transfer);
  connect(
      download, "finished", +[](WebKitDownload*, Shared* transfer) { guarded([&] { (*transfer)->finish(); }); },
      transfer);
}

void Downloads::save_packaged(const std::string& url, const std::string& window, bool local) {
  auto bytes = hooks_.packaged_file ? hooks_.packaged_file(url) : Result<std::string>(fail("no packaged pages"));
  if (!bytes || window.empty() || !hooks_.dialogs) {
    std::fprintf(stderr, "download failed: %s\n", bytes ? "no window to ask in" : bytes.error().text.c_str());
    return;
  }
  std::string name = url.substr(url.rfind('/') + 1);
  name = name.substr(0, name.find_first_of("?#"));
  FileDialog save{.mode = FileDialog::Mode::save,
                  .title = tr("Save Download"),
                  .default_path = hooks_.download_folder() + "/" + (name.empty() ? "download" : name)};
  (void)ask_where(
      window, std::move(save),
      [this, local, bytes = std::move(*bytes)](std::optional<std::vector<std::string>> paths) {
        if (!paths || paths->empty()) return;
        const std::string& chosen = paths->front();
        // Whole or not at all, keeping what a file it replaces was.
        auto saved = hooks_.save ? hooks_.save(chosen, bytes) : Result<void>(fail("nothing saves files"));
        if (!saved) {
          std::fprintf(stderr, "download could not be saved: %s\n", saved.error().text.c_str());
          return;
        }
        if (local && hooks_.admit) hooks_.admit(chosen);
      },
      [] {});
}

bool Downloads::ask_where(const std::string& window, FileDialog save,
                          std::function<void(std::optional<std::vector<std::string>>)> chosen,
                          std::function<void()> cancel) {
  if (!hooks_.queue || !hooks_.sessions) return false;
  auto queued = hooks_.queue->push(
      hooks_.sessions->current(window),
      [this, window, save = std::move(save), chosen = std::move(chosen)](std::function<void()> closed) mutable {
        return hooks_.dialogs->show_file(
            window, std::move(save),
            [chosen = std::move(chosen), closed](std::optional<std::vector<std::string>> paths) {
              chosen(std::move(paths));
              closed();
            });
      },
      std::move(cancel));
  if (queued) return true;
  if (hooks_.tell_page)
    hooks_.tell_page(window, "ZORVA Workspace: a download was refused: " + queued.error().text + ".");
  return false;
}

void Downloads::Transfer::decide(const char* suggested) {
  if (window.empty() || !self->hooks_.dialogs) return webkit_download_cancel(download.get());
  const std::string name = name_that_fits(suggested && *suggested ? suggested : "download");
  FileDialog save{.mode = FileDialog::Mode::save,
                  .title = tr("Save Download"),
                  .default_path = self->hooks_.download_folder() + "/" + name};
  // The answer holds the download, and so its handlers and this transfer.
  const auto keep = std::shared_ptr<WebKitDownload>(retain(download.get()).release(), GObjectUnref());
  const bool asked = self->ask_where(
      window, std::move(save),
      [keep, this](std::optional<std::vector<std::string>> paths) {
        if (failed || !download) return;  // ended meanwhile
        if (!paths || paths->empty()) return webkit_download_cancel(keep.get());
        chosen = paths->front();
        partial = partial_beside(chosen);
        if (partial.empty()) return webkit_download_cancel(keep.get());
        self->record_.add(partial);  // removed at the next start if this app is killed meanwhile
        webkit_download_set_destination(keep.get(), partial.c_str());
      },
      [keep] { webkit_download_cancel(keep.get()); });  // the page's document ended first
  if (!asked) webkit_download_cancel(keep.get());
}

void Downloads::Transfer::finish() {
  const auto let_go = [this] { download.reset(); };
  if (partial.empty()) return let_go();
  const Received got = received(download.get());
  if (!failed && !got.whole())
    failure = "the transfer ended early, after " + std::to_string(got.got) + " of " + std::to_string(got.announced) +
              " bytes";
  if (!failed && failure.empty() && ::rename(partial.c_str(), chosen.c_str()) != 0)
    failure = std::string("it could not be put in place: ") + g_strerror(errno);
  if (failed || !failure.empty()) {
    // Nothing half-written is left, and the chosen name keeps what it held.
    g_unlink(partial.c_str());
    g_unlink((partial + ".wkdownload").c_str());
  }
  self->record_.remove(partial);
  if (!failure.empty()) {
    self->tell_user(window, base_name(chosen) + " was not downloaded: " + failure + ".");
    return let_go();
  }
  if (failed) return let_go();  // cancelled
  // What the application's own page downloaded, the user chose: its page may use it.
  if (local && self->hooks_.admit) self->hooks_.admit(chosen);
  let_go();
}

void Downloads::tell_user(const std::string& window, const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  if (window.empty()) return;
  if (hooks_.tell_page) hooks_.tell_page(window, "ZORVA Workspace: " + text);
  if (!hooks_.dialogs) return;
  MessageDialog failed{
      .title = tr("Download failed"), .message = text, .kind = MessageKind::error, .buttons = {standard_label("_OK")}};
  if (!hooks_.queue) return (void)hooks_.dialogs->show_message(window, std::move(failed), [](std::size_t) {});
  // It waits its turn, and outlives the document that started the download.
  hooks_.queue->push_own_message(*hooks_.dialogs, window, std::move(failed), [](std::size_t) {});
}

}  // namespace zorva::shell::gtk
