// zorva-call NAME [JSON|-]: runs one of the program's own commands through the
// same command table and dispatch as the app, without a window, and prints
// the answer's JSON. Exit status: 0 success,
// 1 failure answer (including an unknown command), 2 usage error. For
// watch_directory it then prints each fs-change payload as one line until
// interrupted.

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>

#include "file_commands/commands.h"
#include "calls/app_handle.h"
#include "calls/command.h"
#include "calls/failures.h"

namespace {

// Event lines wait until the answer line is out: the watch's first events can
// arrive before dispatch has returned.
std::mutex output;

class StdoutEvents final : public zorva::calls::EventSink {
 public:
  zorva::Result<void> emit(std::string_view, std::string payload) override {
    std::lock_guard lock(output);
    payload += '\n';
    std::fwrite(payload.data(), 1, payload.size(), stdout);
    std::fflush(stdout);
    return {};
  }
  zorva::Result<void> emit_to(std::string_view, std::string_view event, std::string payload) override {
    return emit(event, std::move(payload));
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: zorva-call NAME [JSON|-]\n");
    return 2;
  }
  zorva::calls::Call call;
  call.name = argv[1];
  if (argc == 3 && std::string_view(argv[2]) == "-") {
    call.payload.data.assign(std::istreambuf_iterator<char>(std::cin), {});
  } else if (argc == 3) {
    call.payload.data = argv[2];
  }
  call.payload.data.reserve(call.payload.data.size() + 64);

  std::unique_lock answer_first(output);
  zorva::calls::Answer answer;
  call.responder = zorva::calls::Responder([&answer](zorva::calls::Answer a) { answer = std::move(a); });
  const auto commands = zorva::file_commands::own_commands();
  if (const zorva::calls::Command* command = zorva::calls::find_command(commands, call.name)) {
    const zorva::calls::CommandContext context{.app = zorva::calls::AppHandle(std::make_shared<StdoutEvents>())};
    zorva::calls::dispatch(*command, call, context);
  } else {
    call.responder.fail_text(zorva::calls::command_not_found(call.name));
  }

  const std::string line = answer.json() + '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  answer_first.unlock();
  if (answer.ok && call.name == "watch_directory") {
    for (;;) pause();  // events arrive on the watcher thread until interrupted
  }
  return answer.ok ? 0 : 1;
}
