/*
 * Queues native dialogs for page calls and answers each call later, when the user has pressed a
 * button or chosen a path. A handler reads its arguments first, so a bad one fails before anything
 * is queued. It then hands a filled-in dialog to show_message or show_chooser, which takes a
 * deferred answer, pushes a closure on the app's dialog queue and returns Reply::later(). The
 * closure gets a `closed` callback, and the dialog's result handler finishes the answer before
 * calling it. The handlers share one Dialogs value, whose scope grows with each choice the user
 * makes.
 */
#include "services/dialog_service.h"

#include <deque>
#include <functional>

#include "common/try.h"
#include "calls/json_writer.h"
#include "services/dialog_options.h"
#include "services/stateful_command.h"

namespace zorva::services {
namespace {

using calls::Reply, calls::Request;

// Replaces the page's alert (returns at once) and confirm (a Promise of the
// answer) with the native dialogs; a page the grant refuses gets no dialog.
// Under WebDriver (the engine sets navigator.webdriver) the engine's own
// dialogs stay, which the driver sees and answers.
constexpr const char* kPageScript = R"js(
(() => {
  'use strict';
  const hook = window[Symbol.for('zorva.ipc')];
  if (!hook || navigator.webdriver) return;
  window.alert = (message) => { hook.invoke('plugin:dialog|message', { message: String(message) }).catch(() => {}); };
  window.confirm = (message) => hook.invoke('plugin:dialog|confirm', { message: String(message) });
})();
)js";

// What every dialog command shares. Main thread only.
struct Dialogs {
  Dialogs(shell::App& app, std::shared_ptr<shell::FileScope> chosen) : app(app), chosen(std::move(chosen)) {}
  // Held by reference, so the app must outlive the service and its queued dialogs.
  shell::App& app;
  std::shared_ptr<shell::FileScope> chosen;
};

// Shows a message dialog in turn and answers with `answer(pressed index)`.
Reply show_message(Dialogs& dialogs, Request& request, shell::MessageDialog dialog,
                   std::function<std::string(std::size_t)> answer) {
  if (!request.context.resources) return fail("this page cannot show dialogs");
  // Shared because the result handler, the cancelled callback and the failed push below each hold
  // a way to finish this one answer.
  auto deferred = std::make_shared<calls::Deferred>(request.answer_later());
  // Copied out now, since the dialog is moved into the queued closure below.
  const std::size_t cancel = dialog.cancel;
  // Answers as if the cancel button had been pressed: for two_buttons that is index 1, so the page
  // gets false.
  auto cancelled = [answer, deferred, cancel] { deferred->finish(answer(cancel)); };
  auto queued = dialogs.app.dialog_queue().push(
      request.context.page,
      [&app = dialogs.app, window = std::string(request.context.page.window), dialog = std::move(dialog), answer,
       deferred](std::function<void()> closed) mutable {
        // The closure holds its own copy of the window name, as it may run after the request is
        // gone. The answer is finished before closed() reports this dialog as over.
        return app.dialogs().show_message(window, std::move(dialog), [answer, deferred, closed](std::size_t pressed) {
          deferred->finish(answer(pressed));
          closed();
        });
      },
      cancelled);
  // The answer was already deferred above, so a failed push has to be reported through it and not
  // as the return value.
  if (!queued) deferred->finish(std::unexpected(queued.error()));
  return Reply::later();
}

// The text arguments every message-like dialog takes.
Result<shell::MessageDialog> message_basics(Request& request) {
  // Only the message is required; a missing title becomes an empty one. The buttons and the cancel
  // index are left for the caller to set.
  ZORVA_TRY(std::string message, request.args.text("message", calls::kWantedString));
  ZORVA_TRY(const auto title, request.args.optional_text("title"));
  ZORVA_TRY(const auto kind, request.args.optional_text("kind"));
  return shell::MessageDialog{.title = title.value_or(""), .message = std::move(message), .kind = parse_kind(kind)};
}

// Shows a file chooser in turn; the chosen paths join the scope, then the
// page gets them (`list`: always as a list).
Reply show_chooser(Dialogs& dialogs, Request& request, shell::FileDialog dialog, bool recursive, bool list) {
  if (!request.context.resources) return fail("this page cannot show dialogs");
  auto deferred = std::make_shared<calls::Deferred>(request.answer_later());
  auto queued = dialogs.app.dialog_queue().push(
      request.context.page,
      [&dialogs, window = std::string(request.context.page.window), dialog = std::move(dialog), recursive, list,
       deferred](std::function<void()> closed) mutable {
        // Read before the dialog is moved away, because the result handler needs the mode to tell
        // folders from files.
        const auto mode = dialog.mode;
        return dialogs.app.dialogs().show_file(
            window, std::move(dialog),
            [&dialogs, mode, recursive, list, deferred, closed](std::optional<std::vector<std::string>> paths) {
              // No answer and an empty list both give null, as the cancelled callback does, even
              // when the page asked for a list.
              if (!paths || paths->empty()) {
                deferred->finish(std::string("null"));
                return closed();
              }
              // Recursion counts for folders only: a file chosen with `recursive` set still enters
              // the scope as {path, false, false}.
              const bool folders = mode == shell::FileDialog::Mode::open_folders;
              std::vector<shell::ScopeEntry> choices;
              for (const std::string& path : *paths) choices.push_back({path, folders, folders && recursive});
              // The scope has to admit the paths before the answer goes out, or the page could use
              // a path that is still refused.
              dialogs.chosen->allow_all(choices);
              std::string out = list ? "[" : "";
              // With a list, `out` starts as "[" (size 1), so the first path gets no comma and
              // later ones do: /a and /b give ["/a","/b"]. Without one, the text built here is
              // dropped and the first path alone is quoted.
              for (const std::string& path : *paths) out += (out.size() > 1 ? "," : "") + json::quoted(path);
              deferred->finish(list ? out + "]" : json::quoted(paths->front()));
              closed();
            });
      },
      [deferred] { deferred->finish(std::string("null")); });
  if (!queued) deferred->finish(std::unexpected(queued.error()));
  return Reply::later();
}

// ask and confirm: two buttons, each labelled by its argument or a default;
// true for the first (Yes, OK), false for the second, Escape included.
Reply two_buttons(Dialogs& dialogs, Request& request, std::string_view yes_argument, shell::Label yes_fallback,
                  std::string_view no_argument, shell::Label no_fallback) {
  ZORVA_TRY(shell::MessageDialog dialog, message_basics(request));
  ZORVA_TRY(const auto first, request.args.optional_text(yes_argument));
  ZORVA_TRY(const auto second, request.args.optional_text(no_argument));
  // The order matters: index 0 is the button that answers true.
  dialog.buttons = {first ? button_label(*first) : yes_fallback, second ? button_label(*second) : no_fallback};
  dialog.cancel = 1;
  return show_message(dialogs, request, std::move(dialog),
                      [](std::size_t pressed) { return json::boolean(pressed == 0); });
}

Reply ask(Dialogs& dialogs, Request& request) {
  return two_buttons(dialogs, request, "yesButtonLabel", shell::standard_label("_Yes"), "noButtonLabel",
                     shell::standard_label("_No"));
}

Reply confirm(Dialogs& dialogs, Request& request) {
  // The page script's confirm sends only a message, so its dialogs carry these default labels.
  return two_buttons(dialogs, request, "okButtonLabel", shell::standard_label("_OK"), "cancelButtonLabel",
                     shell::standard_label("_Cancel"));
}

Reply message(Dialogs& dialogs, Request& request) {
  ZORVA_TRY(shell::MessageDialog dialog, message_basics(request));
  ZORVA_TRY(const auto ok_label, request.args.optional_text("okButtonLabel"));
  ZORVA_TRY(const auto buttons_tree, request.args.tree("buttons"));
  // The tree and the OK label are parsed together into labels, a cancel index and answers.
  auto buttons = parse_buttons(buttons_tree, ok_label);
  if (!buttons) return std::unexpected(request.args.invalid("buttons", buttons.error().text));
  dialog.buttons = buttons->labels;
  dialog.cancel = buttons->cancel;
  // The answers are looked up by button index, so there must be one for each index that can come
  // back, the cancel index included; at() throws on any other.
  return show_message(dialogs, request, std::move(dialog),
                      [answers = buttons->answers](std::size_t i) { return json::quoted(answers.at(i)); });
}

Reply open(Dialogs& dialogs, Request& request) {
  ZORVA_TRY(const JsonOptions options, JsonOptions::read(request));
  auto parsed = parse_open_options(options);
  if (!parsed) return std::unexpected(request.args.invalid("options", parsed.error().text));
  // Read before the dialog is moved out below; it decides whether the page gets a list or a single
  // path.
  const bool list = parsed->dialog.multiple;
  return show_chooser(dialogs, request, std::move(parsed->dialog), parsed->recursive, list);
}

Reply save(Dialogs& dialogs, Request& request) {
  ZORVA_TRY(const JsonOptions options, JsonOptions::read(request));
  auto dialog = parse_save_options(options);
  if (!dialog) return std::unexpected(request.args.invalid("options", dialog.error().text));
  // A save names one file, so the answer is a single path or null, never a list, and the path
  // joins the scope as a file.
  return show_chooser(dialogs, request, std::move(*dialog), false, false);
}

}  // namespace

calls::Service dialog_service(shell::App& app, std::shared_ptr<shell::FileScope> chosen) {
  // Each command gets this same object, so a path chosen through open or save lands in the one
  // scope that the caller passed in.
  auto dialogs = std::make_shared<Dialogs>(app, std::move(chosen));
  return {"dialog",
          {
              stateful(dialogs, "message", message),
              stateful(dialogs, "ask", ask),
              stateful(dialogs, "confirm", confirm),
              stateful(dialogs, "open", open),
              stateful(dialogs, "save", save),
          },
          kPageScript};
}

}  // namespace zorva::services
