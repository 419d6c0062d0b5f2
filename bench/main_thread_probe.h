#pragma once
// How long the app's main thread stays away, seen from outside: the window
// manager's ping (_NET_WM_PING) is answered by the toolkit on the main thread
// between two frames, so the longest wait for an answer is the longest time
// the window could not draw or take input. A thread pings every few
// milliseconds. X11 only.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace zorva::bench {

class MainThreadProbe {
 public:
  // `window`: the app's X window, as xdotool prints it.
  explicit MainThreadProbe(const std::string& window);
  ~MainThreadProbe();
  MainThreadProbe(const MainThreadProbe&) = delete;
  MainThreadProbe& operator=(const MainThreadProbe&) = delete;

  // The longest wait for an answer since the last call, and starts anew.
  std::chrono::milliseconds take_largest_gap();

 private:
  void run(unsigned long window);
  std::atomic<bool> stop_{false};
  std::atomic<long long> largest_us_{0};
  std::thread thread_;
};

}  // namespace zorva::bench
