/*
 * Answers a page's call by looking its name up in a constant table and running the entry found.
 * The entry reads its arguments, calls the file or watch function and hands the result to
 * Invocation, which sends a success or the error text. Exceptions are turned into failed answers
 * in dispatch.
 */
#include "bridge/dispatcher.h"

#include <exception>
#include <new>

#include "bridge/arguments.h"
#include "bridge/encode.h"
#include "common/json_writer.h"
#include "files/file_ops.h"
#include "files/file_url.h"
#include "files/read_dir.h"
#include "watch/watch_directory.h"

namespace zorva::bridge {
namespace {

// What one command needs while it runs. It holds references only, so it must not outlive the
// dispatch call that builds it.
struct Invocation {
  Arguments& args;
  const shell::AppHandle& app;
  shell::Responder& responder;

  // The error text is made a JSON string here, whereas dispatch passes its exception texts to
  // fail_text unquoted.
  void reject(const Error& error) { responder.fail(json::quoted(error.text)); }

  template <class T>
  void finish(Result<T>&& result) {
    if (!result) return reject(result.error());
    // Chosen at compile time by the result type: a void result has no value to encode, so the page
    // gets null.
    if constexpr (std::is_void_v<T>) {
      responder.succeed("null");
    } else if constexpr (std::is_same_v<T, files::FileContent>) {
      // File content goes as bytes; the page still receives an array of numbers.
      responder.send({true, std::move(result->bytes), shell::Answer::Form::byte_list});
    } else {
      responder.succeed(encode(*result));
    }
  }
};

using Run = void (*)(Invocation&);

// `run` is a plain function pointer, so the table's lambdas can capture nothing; all they use
// comes through Invocation.
struct Command {
  std::string_view name;
  Run run;
};

// Each entry extracts its arguments in the order listed and stops at the first
// that cannot be extracted.
constexpr Command kCommands[] = {
    {"read_dir", [](Invocation& in) {
       auto path = in.args.text("path");
       if (!path) return in.reject(path.error());
       in.finish(files::read_dir(*path));
     }},
    {"read_file", [](Invocation& in) {
       auto path = in.args.text("path");
       if (!path) return in.reject(path.error());
       in.finish(files::read_file(*path));
     }},
    {"write_file", [](Invocation& in) {
       auto path = in.args.text("path");
       if (!path) return in.reject(path.error());
       auto content = in.args.bytes("content");
       // Both arguments are read before the write starts, so a bad `content` leaves the file
       // untouched.
       if (!content) return in.reject(content.error());
       in.finish(files::write_file(*path, *content));
     }},
    {"delete_path", [](Invocation& in) {
       auto path = in.args.text("path");
       if (!path) return in.reject(path.error());
       in.finish(files::delete_path(*path));
     }},
    {"rename_path", [](Invocation& in) {
       auto from = in.args.text("from");
       if (!from) return in.reject(from.error());
       auto to = in.args.text("to");
       if (!to) return in.reject(to.error());
       in.finish(files::rename_path(*from, *to));
     }},
    {"create_directory", [](Invocation& in) {
       auto path = in.args.text("path");
       if (!path) return in.reject(path.error());
       in.finish(files::create_directory(*path));
     }},
    {"get_file_url", [](Invocation& in) {
       auto path = in.args.text("path");
       if (!path) return in.reject(path.error());
       in.finish(files::get_file_url(*path));
     }},
    {"watch_directory", [](Invocation& in) {
       // `app` comes from the calling web view, never from the payload.
       auto path = in.args.text("path", kWantedString);
       if (!path) return in.reject(path.error());
       in.finish(watch::watch_directory(in.app, *path));
     }},
};

}  // namespace

bool dispatch(shell::Call& call, const shell::AppHandle& app) {
  const Command* command = nullptr;
  // The names in the table are distinct, so at most one entry matches although the loop runs to
  // the end.
  for (const Command& candidate : kCommands)
    if (candidate.name == call.name) command = &candidate;
  if (!command) return false;
  try {
    // Built inside the try, so that an exception while the payload is being read is answered too.
    Arguments args(call.payload, call.name);
    Invocation invocation{args, app, call.responder};
    command->run(invocation);
  } catch (const std::bad_alloc&) {
    // This handler must precede the one for std::exception, the base class, or it would never be
    // reached.
    call.responder.fail_text("out of memory");
  } catch (const std::exception& error) {
    call.responder.fail_text(error.what());
  }
  // True for failed commands as well: it means the name was found here, not that the command
  // succeeded.
  return true;
}

}  // namespace zorva::bridge
