#pragma once
// A command table entry for a service that keeps state of its own: the
// handler is a named function of that state and the request.

#include <memory>
#include <string_view>

#include "calls/command.h"

namespace zorva::services {

template <typename State, typename Answer>
calls::Command stateful(const std::shared_ptr<State>& state, std::string_view name,
                        Answer (*run)(State&, calls::Request&), calls::Answer::Form form = calls::Answer::Form::json,
                        calls::Command::Runs runs = calls::Command::Runs::main_thread) {
  return {name, form, [state, run](calls::Request& request) -> calls::Reply { return run(*state, request); }, runs};
}

}  // namespace zorva::services
