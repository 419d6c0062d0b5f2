/*
 * Keeps a short list of recent navigations and the state of the current pointer press, and lets
 * each be spent at most once, for a download or a drag.
 */
#include "shell/user_gestures.h"

#include <algorithm>

namespace zorva::shell {
namespace {

constexpr std::size_t kMostUnspent = 16;
constexpr auto kLongest = std::chrono::minutes(2);

}  // namespace

void UserGestures::navigated(std::string url, Clock::time_point now) {
  if (unspent_.size() == kMostUnspent) unspent_.pop_front();
  unspent_.push_back({std::move(url), now});
}

// An entry exactly two minutes old still counts. Two navigations to one address allow two
// downloads, the older entry spent first.
bool UserGestures::take(std::string_view url, Clock::time_point now) {
  std::erase_if(unspent_, [&](const Gesture& gesture) { return now - gesture.at > kLongest; });
  const auto found = std::ranges::find(unspent_, url, &Gesture::url);
  if (found == unspent_.end()) return false;
  unspent_.erase(found);
  return true;
}

void UserGestures::pointer_pressed() {
  press_held_ = true;
  press_spent_ = false;
}

void UserGestures::pointer_released() { press_held_ = false; }

bool UserGestures::take_held_press() {
  if (!press_held_ || press_spent_) return false;
  press_spent_ = true;
  return true;
}

}  // namespace zorva::shell
