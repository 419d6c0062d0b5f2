#include "shell/transport/answer_handoff.h"

#include <thread>

namespace zorva::shell::transport {

bool AnswerHandoff::offer(std::string& text) {
  if (state_.load(std::memory_order_acquire) != waiting) return false;
  text_ = std::move(text);
  State expected = waiting;
  if (state_.compare_exchange_strong(expected, answered, std::memory_order_acq_rel)) return true;
  text = std::move(text_);  // the main thread gave up meanwhile and never reads it
  return false;
}

std::optional<std::string> AnswerHandoff::wait(std::chrono::nanoseconds budget) {
  const auto deadline = std::chrono::steady_clock::now() + budget;
  for (;;) {
    if (state_.load(std::memory_order_acquire) == answered) return std::move(text_);
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::yield();  // the worker may need this processor
  }
  State expected = waiting;
  if (state_.compare_exchange_strong(expected, gone, std::memory_order_acq_rel)) return std::nullopt;
  return std::move(text_);  // offered just now
}

}  // namespace zorva::shell::transport
