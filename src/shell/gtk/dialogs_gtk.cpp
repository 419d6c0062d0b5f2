#include "shell/gtk/dialogs_gtk.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/texts.h"
#include "shell/linux/glib_ptr.h"
#include "shell/linux/underscored.h"

namespace zorva::shell::gtk {

using namespace linux;  // the GLib layer this backend builds on
namespace {

// Information is also the fallback for a value outside the enumeration.
GtkMessageType message_type(MessageKind kind) {
  switch (kind) {
    case MessageKind::warning: return GTK_MESSAGE_WARNING;
    case MessageKind::error: return GTK_MESSAGE_ERROR;
    case MessageKind::info: break;
  }
  return GTK_MESSAGE_INFO;
}

// GTK's own words for its standard buttons, in the user's language ("_Cancel").
const char* toolkit_text(const char* msgid) { return g_dgettext("gtk40", msgid); }

// A label without an access letter is shown exactly as written, underscores and all.
void add_button(GtkDialog* dialog, const Label& label, int response) {
  std::string text = label.mnemonic ? underscored(label) : label.text;
  if (label.standard) text = toolkit_text(text.c_str());
  GtkWidget* button = gtk_dialog_add_button(dialog, text.c_str(), response);
  gtk_button_set_use_underline(GTK_BUTTON(button), label.mnemonic.has_value());
  // The button also tells readers its label as written ("_Cancel Cancel");
  // without that they hear only its label's words.
  gtk_accessible_reset_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL);
}

// Shared by the "response" and "destroy" handlers; whichever runs first empties `done`, and the
// other then has nothing to call.
struct PendingMessage {
  std::function<void(std::size_t)> done;
  // `buttons` bounds the responses that count as a button; `cancel` is the index reported for all
  // other endings.
  std::size_t buttons = 0, cancel = 0;
};

struct PendingFile {
  std::function<void(std::optional<std::vector<std::string>>)> done;
  GObjectPtr<GtkFileChooserNative> dialog;  // the reference taken at creation, kept until it answers
};

// Can return an empty list even for an accepted dialog, as files without a local path are dropped.
std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  const GObjectPtr<GListModel> files(gtk_file_chooser_get_files(chooser));
  for (guint i = 0; files && i < g_list_model_get_n_items(files.get()); ++i) {
    // The list model hands out a new reference for each item, which the pointer releases at the
    // end of the turn.
    const GObjectPtr<GFile> file(G_FILE(g_list_model_get_item(files.get(), i)));
    const GLibPtr<char, g_free> path(g_file_get_path(file.get()));
    if (path) paths.emplace_back(path.get());  // a file without a local path cannot be used here
  }
  return paths;
}

// Where the chooser starts: an existing folder is opened, an existing file
// is selected in its folder; for save, the folder and the suggested name.
void start_at(GtkFileChooser* chooser, const std::string& path, bool save) {
  const GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
  // A path that does not exist is not a directory either, so it is handled as a file name below.
  const bool is_folder = g_file_query_file_type(file.get(), G_FILE_QUERY_INFO_NONE, nullptr) == G_FILE_TYPE_DIRECTORY;
  if (is_folder) {
    gtk_file_chooser_set_current_folder(chooser, file.get(), nullptr);
    return;
  }
  const GObjectPtr<GFile> parent(g_file_get_parent(file.get()));
  if (parent) gtk_file_chooser_set_current_folder(chooser, parent.get(), nullptr);
  // For saving, the file need not exist: "/home/u/new.pdf" opens "/home/u" with "new.pdf" filled
  // in. An existing folder returned above, so it gets no suggested name.
  if (save) {
    const GLibPtr<char, g_free> name(g_file_get_basename(file.get()));
    if (name) gtk_file_chooser_set_current_name(chooser, name.get());
  } else if (g_file_query_exists(file.get(), nullptr)) {
    gtk_file_chooser_set_file(chooser, file.get(), nullptr);
  }
}

// GTK's own chooser, which the native one shows where no portal is, names no
// role of its own and reads to a screen reader as a bare widget. Its window
// takes a role until it is first shown, and the native chooser makes that
// window as it is made itself: the chooser window that was not there before.
constexpr const char* kFallbackDialog = "zorva-fallback-dialog";

GtkFileChooserNative* new_chooser(const std::string& title, GtkWindow* parent, GtkFileChooserAction action,
                                  const char* accept, const char* cancel) {
  GListModel* toplevels = gtk_window_get_toplevels();
  std::vector<gpointer> before;
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i)
    before.push_back(GObjectPtr<GObject>(G_OBJECT(g_list_model_get_item(toplevels, i))).get());
  GtkFileChooserNative* native = gtk_file_chooser_native_new(title.c_str(), parent, action, accept, cancel);
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
    const GObjectPtr<GObject> window(G_OBJECT(g_list_model_get_item(toplevels, i)));
    if (GTK_IS_FILE_CHOOSER_DIALOG(window.get()) && std::ranges::find(before, window.get()) == before.end()) {
      g_object_set(window.get(), "accessible-role", GTK_ACCESSIBLE_ROLE_DIALOG, nullptr);
      g_object_set_data(G_OBJECT(native), kFallbackDialog, window.get());
    }
  }
  return native;
}

// Its buttons tell readers their labels as written ("_Open Open"), as the
// message dialogs' would; the labels are set as it shows.
void name_buttons_by_their_words(GtkFileChooserNative* native) {
  auto* dialog = static_cast<GtkDialog*>(g_object_get_data(G_OBJECT(native), kFallbackDialog));
  if (!dialog) return;
  for (const int response : {GTK_RESPONSE_ACCEPT, GTK_RESPONSE_CANCEL})
    if (GtkWidget* button = gtk_dialog_get_widget_for_response(dialog, response))
      gtk_accessible_reset_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL);
}

}  // namespace

void prefer_portal_file_chooser() {
  if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) return;
  const GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus) return;
  // Asks the bus itself whether the name is owned, which does not start the portal. The call
  // blocks for at most 500 ms; an error or a timeout gives no reply and leaves the environment
  // unchanged.
  const VariantPtr reply(
      g_dbus_connection_call_sync(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "NameHasOwner", g_variant_new("(s)", "org.freedesktop.portal.Desktop"),
                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 500, nullptr, nullptr));
  if (!reply) return;
  gboolean running = FALSE;
  g_variant_get(reply.get(), "(b)", &running);
  if (!running) return;
  // GTK 4.8 asks the portal only inside a sandbox or when told to.
  const char* debug = g_getenv("GDK_DEBUG");
  // Keeps flags the user has set: "events" becomes "events,portals", while an unset or empty
  // variable becomes "portals".
  const std::string flags = debug && *debug ? std::string(debug) + ",portals" : "portals";
  g_setenv("GDK_DEBUG", flags.c_str(), TRUE);
}

CloseDialog GtkDialogs::show_message(std::string_view window, MessageDialog request,
                                     std::function<void(std::size_t)> done) {
  GtkWindow* parent = window_of_(window);
  // With a title, the title is the headline and the message the smaller text below it; without
  // one, the message itself is the headline. Both go through "%s", so a percent sign in them is
  // not read as a format.
  const bool titled = !request.title.empty();
  GtkWidget* widget = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      message_type(request.kind), GTK_BUTTONS_NONE, "%s", titled ? request.title.c_str() : request.message.c_str());
  if (titled) {
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(widget), "%s", request.message.c_str());
    gtk_window_set_title(GTK_WINDOW(widget), request.title.c_str());
  }
  // Each button's response is its index in the request, which is also what the callback receives.
  for (std::size_t i = 0; i < request.buttons.size(); ++i)
    add_button(GTK_DIALOG(widget), request.buttons[i], static_cast<int>(i));
  gtk_dialog_set_default_response(GTK_DIALOG(widget), 0);

  // Answered once: by a button, by Escape or the close button (the cancelling
  // button), or by the dialog going away with its window.
  // Owned by the "destroy" handler, which goes with the dialog.
  gpointer pending =
      hand_over(std::make_unique<PendingMessage>(std::move(done), request.buttons.size(), request.cancel));
  // Only borrows the record: the "destroy" connection below is the one that frees it, so it must
  // not be freed here as well.
  g_signal_connect(widget, "response", G_CALLBACK(+[](GtkDialog* dialog, int response, PendingMessage* pending) {
                     guarded([&] {
                       // GTK's own responses are negative, so they never collide with an index.
                       // With two buttons, 1 reports 1, while the close button's
                       // GTK_RESPONSE_DELETE_EVENT (-4) reports `cancel`.
                       const bool button = response >= 0 && static_cast<std::size_t>(response) < pending->buttons;
                       // Emptied before the call, so that the "destroy" handler set off by the
                       // window's end below does not answer a second time.
                       if (auto done = std::exchange(pending->done, nullptr))
                         done(button ? static_cast<std::size_t>(response) : pending->cancel);
                     });
                     // This runs the "destroy" handler and releases the record with it, so
                     // `pending` must not be used after this line.
                     gtk_window_destroy(GTK_WINDOW(dialog));
                   }),
                   pending);
  // Finds `done` still set when no response came first: the parent window took the dialog with it,
  // or the returned closure destroyed it.
  g_signal_connect_data(widget, "destroy", G_CALLBACK(+[](GtkWidget*, PendingMessage* pending) {
                          guarded([&] {
                            if (auto done = std::exchange(pending->done, nullptr)) done(pending->cancel);
                          });
                        }),
                        pending, destroy_handed_closure<PendingMessage>, GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(widget));
  // Going away answers it as cancelled (the "destroy" handler above).
  auto shown = std::make_shared<WeakObject>(widget);
  return [shown] {
    if (const GObjectPtr<GObject> dialog{shown->get()}) gtk_window_destroy(GTK_WINDOW(dialog.get()));
  };
}

CloseDialog GtkDialogs::show_file(std::string_view window, FileDialog request,
                                  std::function<void(std::optional<std::vector<std::string>>)> done) {
  GtkWindow* parent = window_of_(window);
  const bool save = request.mode == FileDialog::Mode::save;
  const GtkFileChooserAction action = save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : request.mode == FileDialog::Mode::open_folders
                                          ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                          : GTK_FILE_CHOOSER_ACTION_OPEN;
  const std::string title = !request.title.empty()                            ? request.title
                            : save                                            ? tr("Save File")
                            : action == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER ? tr("Open Folder")
                                                                              : tr("Open File");
  GtkFileChooserNative* native =
      new_chooser(title, parent, action, toolkit_text(save ? "_Save" : "_Open"), toolkit_text("_Cancel"));
  auto* chooser = GTK_FILE_CHOOSER(native);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  gtk_file_chooser_set_select_multiple(chooser, request.multiple && !save);
  gtk_file_chooser_set_create_folders(chooser, request.can_create_directories);
  for (const FileFilter& wanted : request.filters) {
    const GObjectPtr<GtkFileFilter> filter(gtk_file_filter_new());
    gtk_file_filter_set_name(filter.get(), wanted.name.c_str());
    for (const std::string& extension : wanted.extensions) {
      if (extension == "*") {
        gtk_file_filter_add_pattern(filter.get(), "*");
      } else {
        gtk_file_filter_add_suffix(filter.get(), extension.c_str());
      }
    }
    gtk_file_chooser_add_filter(chooser, filter.get());  // takes its own reference
  }
  if (request.default_path) start_at(chooser, *request.default_path, save);

  gpointer pending =
      hand_over(std::make_unique<PendingFile>(std::move(done), GObjectPtr<GtkFileChooserNative>(native)));
  g_signal_connect(native, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer data) {
                     const auto pending = take_back<PendingFile>(data);  // and with it the dialog, once answered
                     guarded([&] {
                       std::optional<std::vector<std::string>> paths;
                       if (response == GTK_RESPONSE_ACCEPT) paths = chosen_paths(GTK_FILE_CHOOSER(dialog));
                       if (auto done = std::exchange(pending->done, nullptr)) done(std::move(paths));
                     });
                   }),
                   pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
  name_buttons_by_their_words(native);
  // Hidden, a chooser answers nothing by itself: it is answered as cancelled
  // here, through the same handler, which then lets it go.
  auto shown = std::make_shared<WeakObject>(native);
  return [shown] {
    if (const GObjectPtr<GObject> dialog{shown->get()}) {
      gtk_native_dialog_hide(GTK_NATIVE_DIALOG(dialog.get()));
      g_signal_emit_by_name(dialog.get(), "response", GTK_RESPONSE_CANCEL);
    }
  };
}

}  // namespace zorva::shell::gtk
