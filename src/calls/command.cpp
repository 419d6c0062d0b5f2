/*
 * Runs a command for a call and turns its outcome into an answer. dispatch() prepares the payload,
 * wraps it in Arguments and a Request, and passes the returned body to send(). Deferred::finish()
 * ends in the same send(), so immediate and later answers are encoded alike.
 */
#include "calls/command.h"

#include <exception>
#include <new>

#include "calls/failures.h"
#include "calls/payload.h"
#include "calls/json_writer.h"

namespace zorva::calls {
namespace {

void send(Responder& responder, Answer::Form form, Result<std::string> body) {
  if (!body) return responder.fail_text(body.error().text);
  responder.send({true, std::move(*body), form});
}

}  // namespace

// A second finish() sends nothing, because the first one emptied the responder.
void Deferred::finish(Result<std::string> body) { send(responder_, form_, std::move(body)); }

const Command* find_command(const std::vector<Command>& commands, std::string_view name) {
  for (const Command& command : commands)
    if (command.name == name) return &command;
  return nullptr;
}

void dispatch(const Command& command, Call& call, const CommandContext& context) noexcept {
  // Whatever a command throws is answered here: it must never unwind into the
  // platform's C frames, and the page must never wait forever.
  try {
    carve_byte_lists(call.payload);
    Arguments args(call.payload, command.name);
    if (auto malformed = args.payload_error()) return call.responder.fail_text(malformed->text);
    Request request(args, context, call.responder, command.form);
    Reply reply = command.run(request);
    // After answer_later() the responder here is empty and the Deferred holds the channel, so a
    // later reply's unused body must not be sent.
    if (!reply.is_later()) send(call.responder, command.form, std::move(reply.body()));
  } catch (const std::bad_alloc&) {
    // If the command threw after answer_later(), this and the handlers below send nothing; the
    // Deferred's own responder reports the failure when destroyed unfinished.
    call.responder.fail_text(kOutOfMemory);
  } catch (const std::exception& error) {
    call.responder.fail_text(error.what());
  } catch (...) {
    // Not one of ours; the call still gets an answer.
    call.responder.fail_text("the command failed");
  }
}

std::optional<std::string_view> CommandContext::header(std::string_view name) const {
  if (!headers) return std::nullopt;
  return find_header(*headers, name);
}

Result<std::string> json_null(const Result<void>& result) {
  if (!result) return std::unexpected(result.error());
  return std::string("null");
}

Result<std::string> json_string(const Result<std::string>& result) {
  if (!result) return std::unexpected(result.error());
  return json::quoted(*result);
}

}  // namespace zorva::calls
