#pragma once
// The one way to define a command. A command is a table entry: its name, the
// wire form of its answer, and the function that runs it. A service is a named
// set of such entries plus an optional page script; the program's own
// commands are a set too, addressed by bare names.
//
//   calls::Reply rename_path(calls::Request& request) {
//     ZORVA_TRY(const std::string from, request.args.text("from"));
//     ZORVA_TRY(const std::string to, request.args.text("to"));
//     return calls::json_null(files::rename_path(from, to));
//   }
//   ... {"rename_path", calls::Answer::Form::json, rename_path}, ...
//
// dispatch() runs an entry for a call and always answers it: the entry's
// reply in the entry's form, its error as a JSON string, and any exception as
// a failure ("out of memory" for std::bad_alloc).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "calls/app_handle.h"
#include "calls/arguments.h"
#include "calls/call.h"
#include "calls/resource_table.h"

namespace zorva::calls {

// Who is calling: handed to every command. The labels and the origin come
// from the engine for the calling frame, never from the payload; they are
// the call's own and valid while the command runs (copy what a later answer
// needs).
struct CommandContext {
  AppHandle app;
  PageRef page;                                  // the calling document and its window; its handles are the page's
  std::string_view origin;                       // scheme://host[:port] of the calling frame
  ResourceTable* resources = nullptr;            // the page's resources; none without a page
  const std::vector<Header>* headers = nullptr;  // the call's request headers, when it came with any
  // Set while a quick file command runs in place, off its page's file
  // worker: hands work that must touch the disk to that worker, behind
  // everything the page asked before.
  std::function<void(std::function<void()>)> to_file_worker;

  // The request header `name` (any case), if sent.
  std::optional<std::string_view> header(std::string_view name) const;
};

// A command's answer to give later, on any thread (a dialog waiting on the
// user, work done elsewhere). Sends in the command's form. If it is dropped
// unfinished, the call is still answered, with a failure. Move-only.
class Deferred {
 public:
  Deferred(Responder responder, Answer::Form form) : responder_(std::move(responder)), form_(form) {}
  // The body in the command's form (JSON text or bytes), or the error text.
  void finish(Result<std::string> body);

 private:
  Responder responder_;
  Answer::Form form_;
};

// What a command returns: the answer's body in the entry's form (JSON text,
// or the bytes), an error whose text the page receives, or "later" when the
// command took the answer with Request::answer_later().
class Reply {
 public:
  Reply(std::string body) : body_(std::move(body)) {}
  Reply(Result<std::string> body) : body_(std::move(body)) {}
  Reply(std::unexpected<Error> error) : body_(std::move(error)) {}
  static Reply later() { return Reply(Later{}); }

  bool is_later() const { return later_; }
  Result<std::string>& body() { return body_; }

 private:
  struct Later {};
  explicit Reply(Later) : later_(true) {}
  Result<std::string> body_;
  bool later_ = false;
};

// One run of a command: its arguments and its caller. The payload behind
// `args` lives only while the command runs: a command that answers later
// reads every argument first.
class Request {
 public:
  Request(Arguments& args, const CommandContext& context, Responder& responder, Answer::Form form)
      : args(args), context(context), responder_(responder), form_(form) {}

  Arguments& args;
  const CommandContext& context;

  // Takes the call's answer channel; the command then returns Reply::later().
  Deferred answer_later() { return Deferred(std::move(responder_), form_); }

 private:
  Responder& responder_;
  Answer::Form form_;
};

struct Command {
  // Where a command runs: on the main thread, or (commands that touch the
  // file system) on its page's file worker, one call at a time in arrival
  // order, so the window never waits on the disk. A quick file command (an
  // answer from memory) runs at once where it arrives when its page has no
  // file work pending, and on the worker behind that work otherwise; run in
  // place, it must hand anything that touches the disk to the worker
  // (CommandContext::to_file_worker).
  enum class Runs { main_thread, file_worker, file_quick };
  std::string_view name;
  Answer::Form form = Answer::Form::json;
  std::function<Reply(Request&)> run;
  Runs runs = Runs::main_thread;
};

struct Service {
  std::string name;  // "event" answers "plugin:event|…"
  std::vector<Command> commands;
  std::string page_script;  // added to every page at document start; may be empty
};

// The entry named `name` exactly, or null.
const Command* find_command(const std::vector<Command>& commands, std::string_view name);

// Runs `command` for `call` and answers it (now, or later when the command
// defers). Never throws.
void dispatch(const Command& command, Call& call, const CommandContext& context) noexcept;

// Success bodies of the JSON form.
Result<std::string> json_null(const Result<void>& result);
Result<std::string> json_string(const Result<std::string>& result);

}  // namespace zorva::calls
