#pragma once
// A command table entry for a service that keeps state of its own: the
// handler is a named function of that state and the request.

#include <memory>
#include <string_view>

#include "ipc/command.h"

namespace zorva::services {

template <typename State, typename Answer>
ipc::Command stateful(const std::shared_ptr<State>& state, std::string_view name, Answer (*run)(State&, ipc::Request&),
                      ipc::Answer::Form form = ipc::Answer::Form::json,
                      ipc::Command::Runs runs = ipc::Command::Runs::main_thread) {
  return {name, form, [state, run](ipc::Request& request) -> ipc::Reply { return run(*state, request); }, runs};
}

}  // namespace zorva::services
