// zorva-call NAME [JSON|-]: sends one call through the real command dispatcher,
// without a window, and prints the answer's JSON. Exit status: 0 success,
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

#include "bridge/dispatcher.h"
#include "shell/app_handle.h"

namespace {

// Event lines wait until the answer line is out: the watch's first events can
// arrive before the dispatcher has returned.
std::mutex output;

class StdoutEvents final : public zorva::shell::EventSink {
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
  zorva::shell::Call call;
  call.name = argv[1];
  if (argc == 3 && std::string_view(argv[2]) == "-") {
    call.payload.data.assign(std::istreambuf_iterator<char>(std::cin), {});
  } else if (argc == 3) {
    call.payload.data = argv[2];
  }
  call.payload.data.reserve(call.payload.data.size() + 64);

  std::unique_lock answer_first(output);
  zorva::shell::Answer answer;
  call.responder = zorva::shell::Responder([&answer](zorva::shell::Answer a) { answer = std::move(a); });
  const zorva::shell::AppHandle app(std::make_shared<StdoutEvents>());
  if (!zorva::bridge::dispatch(call, app)) call.responder.fail_text("Command " + call.name + " not found");

  const std::string line = answer.json() + '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  answer_first.unlock();
  if (answer.ok && call.name == "watch_directory") {
    for (;;) pause();  // events arrive on the watcher thread until interrupted
  }
  return answer.ok ? 0 : 1;
}
