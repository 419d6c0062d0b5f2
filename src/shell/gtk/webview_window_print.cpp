// The page's window.print(). The engine lets the page's script go on once its
// "print" signal returns, so the print dialog lives inside the handler, in
// loops of the main context: the app's other windows and dialogs go on, the
// page waits for the user's answer. The dialog waits its turn in the
// application's one queue of dialogs, is modal to its window, and goes when
// its document does (the page's process ends, its window closes) or the app
// quits, answered as cancelled.

#include <gtk/gtkunixprint.h>

#include <functional>
#include <memory>
#include <utility>

#include "calls/json_writer.h"
#include "shell/gtk/webview_window.h"
#include "shell/linux/glib_ptr.h"

namespace zorva::shell::gtk {

using namespace linux;  // the GLib layer this backend builds on
namespace {

// One print at a time in the whole application, waiting or on screen: a
// second one's loop would run inside the first's, which could then end only
// after the second's.
bool printing = false;

// A print dialog's place in the queue, shared with the queue's callbacks.
struct PrintTurn {
  bool due = false;              // its turn has come: its dialog may come up
  bool withdrawn = false;        // its document ended first, or it was passed over
  std::function<void()> closed;  // tells the queue it has been answered
  GtkWindow* parent = nullptr;
  std::unique_ptr<WeakObject> dialog;  // the engine's dialog, once caught
};

// The engine makes its dialog itself and hands it to no one: it is caught as
// it is realized, made modal to its window before it maps, and kept to be
// closed should its document end first. Catches while it lives.
class DialogWatch {
 public:
  explicit DialogWatch(const std::shared_ptr<PrintTurn>& turn)
      : signal_(g_signal_lookup("realize", GTK_TYPE_WIDGET)),
        hook_(g_signal_add_emission_hook(signal_, 0, realized,
                                         hand_over(std::make_unique<std::weak_ptr<PrintTurn>>(turn)),
                                         destroy_handed<std::weak_ptr<PrintTurn>>)) {}
  ~DialogWatch() { g_signal_remove_emission_hook(signal_, hook_); }
  DialogWatch(const DialogWatch&) = delete;
  DialogWatch& operator=(const DialogWatch&) = delete;

 private:
  static gboolean realized(GSignalInvocationHint*, guint, const GValue* values, gpointer data) {
    const auto turn = static_cast<std::weak_ptr<PrintTurn>*>(data)->lock();
    auto* widget = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
    if (!turn || turn->dialog || !GTK_IS_PRINT_UNIX_DIALOG(widget) ||
        gtk_window_get_transient_for(GTK_WINDOW(widget)) != turn->parent)
      return TRUE;
    gtk_window_set_modal(GTK_WINDOW(widget), TRUE);
    turn->dialog = std::make_unique<WeakObject>(widget);
    return TRUE;  // stays hooked: other widgets realize meanwhile
  }

  guint signal_;
  gulong hook_;
};

void withdraw(PrintTurn& turn) {
  turn.withdrawn = true;
  if (!turn.dialog) return;  // not up yet (or the desktop's portal asks instead): nothing to close
  if (const GObjectPtr<GObject> dialog{turn.dialog->get()})
    gtk_dialog_response(GTK_DIALOG(dialog.get()), GTK_RESPONSE_CANCEL);
}

}  // namespace

void GtkWebviewWindow::take_print_requests() { g_signal_connect(view_, "print", G_CALLBACK(on_print), this); }

gboolean GtkWebviewWindow::on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer data) {
  auto& self = *static_cast<GtkWebviewWindow*>(data);
  // Under automation, and without a queue, the engine shows its own.
  if (webkit_web_view_is_controlled_by_automation(view) || !self.queue_ || !self.sessions_) return FALSE;
  const GObjectPtr<WebKitWebView> kept = retain(view);  // the engine goes on with it once this returns
  guarded([&] {
    if (!printing) return self.print_in_turn(operation);
    (void)self.eval("console.warn(" +
                    json::quoted("ZORVA Workspace: another page's print dialog is open; this print was not shown.") +
                    ");");
  });
  return TRUE;
}

void GtkWebviewWindow::print_in_turn(WebKitPrintOperation* operation) {
  if (!window_) return;
  const calls::PageRef page = sessions_->current(label());
  auto turn = std::make_shared<PrintTurn>(PrintTurn{.parent = window_});
  auto queued = queue_->push(
      page,
      [turn](std::function<void()> closed) -> CloseDialog {
        turn->due = true;
        turn->closed = std::move(closed);
        return [turn] { withdraw(*turn); };
      },
      [turn] { turn->withdrawn = true; });
  if (!queued) return;  // the document has ended, or has too many dialogs waiting
  printing = true;
  const GObjectPtr<WebKitPrintOperation> kept = retain(operation);
  while (!turn->due && !turn->withdrawn && sessions_->is_current(page)) g_main_context_iteration(nullptr, TRUE);
  if (turn->due && !turn->withdrawn && window_ == turn->parent) {
    const DialogWatch watching(turn);
    // Runs the dialog's own loop until it is answered, and prints if so.
    webkit_print_operation_run_dialog(kept.get(), window_);
  }
  printing = false;
  if (auto closed = std::exchange(turn->closed, nullptr)) closed();
}

}  // namespace zorva::shell::gtk
