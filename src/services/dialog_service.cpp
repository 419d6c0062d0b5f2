#include "services/dialog_service.h"

#include <deque>
#include <functional>

#include "common/try.h"
#include "ipc/json_writer.h"
#include "services/app_link.h"
#include "services/dialog_options.h"
#include "services/dialog_queue.h"

namespace zorva::services {
namespace {

using ipc::Reply, ipc::Request;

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

struct Shared {
  std::shared_ptr<const shell::AppLink> link;
  std::shared_ptr<shell::ChosenPaths> chosen;
  DialogQueue queue;
};

// Shows a message dialog in turn and answers with `answer(pressed index)`.
Reply show_message(Shared& shared, Request& request, shell::MessageDialog dialog,
                   std::function<std::string(std::size_t)> answer) {
  ZORVA_TRY(shell::App * app, running_app(*shared.link));
  if (!request.context.resources) return fail("this page cannot show dialogs");
  auto deferred = std::make_shared<ipc::Deferred>(request.answer_later());
  const std::size_t cancel = dialog.cancel;
  auto cancelled = [answer, deferred, cancel] { deferred->finish(answer(cancel)); };
  auto queued = shared.queue.push(
      *request.context.resources, std::string(request.context.webview),
      [app, window = std::string(request.context.window), dialog = std::move(dialog), answer,
       deferred](std::function<void()> closed) mutable {
        app->dialogs().show_message(window, std::move(dialog), [answer, deferred, closed](std::size_t pressed) {
          deferred->finish(answer(pressed));
          closed();
        });
      },
      cancelled);
  if (!queued) deferred->finish(std::unexpected(queued.error()));
  return Reply::later();
}

// The text arguments every message-like dialog takes.
Result<shell::MessageDialog> message_basics(Request& request) {
  ZORVA_TRY(std::string message, request.args.text("message", ipc::kWantedString));
  ZORVA_TRY(const auto title, request.args.optional_text("title"));
  ZORVA_TRY(const auto kind, request.args.optional_text("kind"));
  return shell::MessageDialog{.title = title.value_or(""), .message = std::move(message), .kind = parse_kind(kind)};
}

// Shows a file chooser in turn; the chosen paths join the scope, then the
// page gets them (`list`: always as a list).
Reply show_chooser(Shared& shared, Request& request, shell::FileDialog dialog, bool recursive, bool list) {
  ZORVA_TRY(shell::App * app, running_app(*shared.link));
  if (!request.context.resources) return fail("this page cannot show dialogs");
  auto deferred = std::make_shared<ipc::Deferred>(request.answer_later());
  auto queued = shared.queue.push(
      *request.context.resources, std::string(request.context.webview),
      [&shared, app, window = std::string(request.context.window), dialog = std::move(dialog), recursive, list,
       deferred](std::function<void()> closed) mutable {
        const auto mode = dialog.mode;
        app->dialogs().show_file(
            window, std::move(dialog),
            [&shared, mode, recursive, list, deferred, closed](std::optional<std::vector<std::string>> paths) {
              if (!paths || paths->empty()) {
                deferred->finish(std::string("null"));
                return closed();
              }
              for (const std::string& path : *paths) {
                if (mode == shell::FileDialog::Mode::open_folders) {
                  shared.chosen->allow_folder(path, recursive);
                } else {
                  shared.chosen->allow_file(path);
                }
              }
              std::string out = list ? "[" : "";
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
struct Button {
  std::string_view argument, fallback;
};
ipc::Command choice(const std::shared_ptr<Shared>& shared, std::string_view name, Button yes, Button no) {
  return {name, ipc::Answer::Form::json, [shared, yes, no](Request& request) -> Reply {
            ZORVA_TRY(shell::MessageDialog dialog, message_basics(request));
            ZORVA_TRY(const auto first, request.args.optional_text(yes.argument));
            ZORVA_TRY(const auto second, request.args.optional_text(no.argument));
            dialog.buttons = {first.value_or(std::string(yes.fallback)), second.value_or(std::string(no.fallback))};
            dialog.cancel = 1;
            return show_message(*shared, request, std::move(dialog),
                                [](std::size_t pressed) { return json_bool(pressed == 0); });
          }};
}

}  // namespace

ipc::Service dialog_service(std::shared_ptr<const shell::AppLink> link, std::shared_ptr<shell::ChosenPaths> chosen) {
  auto shared = std::make_shared<Shared>(Shared{std::move(link), std::move(chosen), {}});
  return {"dialog",
          {
              {"message", ipc::Answer::Form::json,
               [shared](Request& request) -> Reply {
                 ZORVA_TRY(shell::MessageDialog dialog, message_basics(request));
                 ZORVA_TRY(const auto ok_label, request.args.optional_text("okButtonLabel"));
                 ZORVA_TRY(const auto buttons_json, request.args.json_value("buttons"));
                 auto buttons = parse_buttons(buttons_json, ok_label);
                 if (!buttons) return fail("invalid args `buttons` for command `message`: " + buttons.error().text);
                 dialog.buttons = buttons->labels;
                 dialog.cancel = buttons->cancel;
                 return show_message(*shared, request, std::move(dialog), [answers = buttons->answers](std::size_t i) {
                   return json::quoted(answers.at(i));
                 });
               }},
              choice(shared, "ask", {"yesButtonLabel", "_Yes"}, {"noButtonLabel", "_No"}),
              choice(shared, "confirm", {"okButtonLabel", "_OK"}, {"cancelButtonLabel", "_Cancel"}),
              {"open", ipc::Answer::Form::json,
               [shared](Request& request) -> Reply {
                 ZORVA_TRY(const auto options, request.args.json_value("options"));
                 auto parsed = parse_open_options(options);
                 if (!parsed) return fail("invalid args `options` for command `open`: " + parsed.error().text);
                 const bool list = parsed->dialog.multiple;
                 return show_chooser(*shared, request, std::move(parsed->dialog), parsed->recursive, list);
               }},
              {"save", ipc::Answer::Form::json,
               [shared](Request& request) -> Reply {
                 ZORVA_TRY(const auto options, request.args.json_value("options"));
                 auto dialog = parse_save_options(options);
                 if (!dialog) return fail("invalid args `options` for command `save`: " + dialog.error().text);
                 return show_chooser(*shared, request, std::move(*dialog), false, false);
               }},
          },
          kPageScript};
}

}  // namespace zorva::services
