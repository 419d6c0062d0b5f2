#pragma once
// What the user's own input allows a page. The navigations a click or key
// of the user's started, by address, as the engine reports each navigation
// action: a download counts as the user's only when its own navigation was
// one of them, however long its server took to answer, and each one starts
// at most one download. A frame's script cannot borrow the user's click on
// something else: its navigation was not the user's. And the pointer button
// held down over the window: a drag out of it starts only from such a press,
// at most one for each. Main thread only.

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

  // A pointer button went down over the window, or came up.
  void pointer_pressed();
  void pointer_released();
  // Whether a button is down in a press that has not started a drag; the
  // press then has.
  bool take_held_press();

 private:
  struct Gesture {
    std::string url;
    Clock::time_point at;
  };
  std::deque<Gesture> unspent_;  // the latest 16
  bool press_held_ = false;      // a release ends it, even with another button still down
  bool press_spent_ = false;
};

}  // namespace zorva::shell
