#pragma once
// The navigations a click or key of the user's started, by address, as the
// engine reports each navigation action: a download counts as the user's only
// when its own navigation was one of them, however long its server took to
// answer, and each one starts at most one download. A frame's script cannot
// borrow the user's click on something else: its navigation was not the
// user's. Main thread only.

#include <chrono>
#include <deque>
#include <string>
#include <string_view>

namespace zorva::shell {

class UserGestures {
 public:
  using Clock = std::chrono::steady_clock;
  // A navigation to `url` that the user's click or key started.
  void navigated(std::string url, Clock::time_point now);
  // Whether a download of `url` comes of such a navigation not yet spent (at
  // most two minutes old); spends it.
  bool take(std::string_view url, Clock::time_point now);

 private:
  struct Gesture {
    std::string url;
    Clock::time_point at;
  };
  std::deque<Gesture> unspent_;  // the latest 16
};

}  // namespace zorva::shell
